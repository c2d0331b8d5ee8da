#pragma once
// Configure > Publishing: the broker, the topic prefix, the user and the
// files of the password and of TLS. It returns the settings; the caller
// stores them and hands them to the publisher.

#include "publish/core/PublishSettings.h"

#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class PublishingDialog;
}

class PublishingDialog : public QDialog {
    Q_OBJECT
public:
    // defaultPrefix: shown while the prefix is left empty.
    PublishingDialog(const publish::PublishSettings &settings, const QString &defaultPrefix, QWidget *parent = nullptr);
    ~PublishingDialog() override;

    publish::PublishSettings settings() const;

    // The settings chosen with OK, nullopt on Cancel.
    static std::optional<publish::PublishSettings> ask(const publish::PublishSettings &settings,
                                                       const QString &defaultPrefix, QWidget *parent);

    void accept() override;

private:
    std::unique_ptr<Ui::PublishingDialog> m_ui;
};
