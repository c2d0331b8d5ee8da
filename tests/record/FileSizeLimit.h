#pragma once
// While it lives, no file of this process grows past a size: a write that
// would is cut there, the next one fails ("File too large"), as on a full
// disk, and root is held to it too. The signal such a write raises is ignored.

#include <QtGlobal>

class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isSet() const { return m_set; }

private:
    struct Saved;
    Saved *m_saved;
    bool m_set = false;
};
