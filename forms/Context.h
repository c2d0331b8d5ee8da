#pragma once
// What every feature's handlers reach: the windows, the person at the desk and
// the stored options.

class Forms;
class OptionStore;
class UserInteraction;

struct Context {
    Forms &forms;
    UserInteraction &ui;
    OptionStore &options;
};
