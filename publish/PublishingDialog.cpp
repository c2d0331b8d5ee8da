/*
 * Fills the form from the settings given and reads it back into settings, trimming surrounding
 * blanks from every field except the user name. OK is held back while the settings are on and name
 * a broker address that parseBrokerUrl rejects; the reason is shown in the problem line and focus
 * returns to the address. ask() runs the dialog modally and returns settings() only when it ended
 * accepted.
 */
#include "publish/PublishingDialog.h"

#include "ui_PublishingDialog.h"

PublishingDialog::PublishingDialog(const publish::PublishSettings &settings, const QString &defaultPrefix,
                                   QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::PublishingDialog>())
{
    m_ui->setupUi(this);
    m_ui->url->setText(settings.url);
    m_ui->topicPrefix->setText(settings.topicPrefix);
    m_ui->topicPrefix->setPlaceholderText(defaultPrefix);
    m_ui->user->setText(settings.user);
    m_ui->passwordFile->setText(settings.passwordFile);
    m_ui->caFile->setText(settings.caFile);
    m_ui->certFile->setText(settings.certFile);
    m_ui->keyFile->setText(settings.keyFile);
    // The problem line stays hidden until accept() finds an address it cannot use.
    m_ui->problem->hide();
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

PublishingDialog::~PublishingDialog() = default;

publish::PublishSettings PublishingDialog::settings() const
{
    publish::PublishSettings settings;
    settings.url = m_ui->url->text().trimmed();
    settings.topicPrefix = m_ui->topicPrefix->text().trimmed();
    // The user name is taken exactly as typed: unlike every other field, its blanks are kept.
    settings.user = m_ui->user->text();
    settings.passwordFile = m_ui->passwordFile->text().trimmed();
    settings.caFile = m_ui->caFile->text().trimmed();
    settings.certFile = m_ui->certFile->text().trimmed();
    settings.keyFile = m_ui->keyFile->text().trimmed();
    return settings;
}

void PublishingDialog::accept()
{
    // A broker address that cannot be used is said here, not at the first reading.
    QString why;
    const publish::PublishSettings chosen = settings();
    // When isOn() is false, the address is not checked at all, so any text passes.
    if (chosen.isOn() && !publish::parseBrokerUrl(chosen.url, &why)) {
        m_ui->problem->setText(why);
        m_ui->problem->show();
        m_ui->url->setFocus();
        return;
    }
    QDialog::accept();
}

std::optional<publish::PublishSettings> PublishingDialog::ask(const publish::PublishSettings &settings,
                                                              const QString &defaultPrefix, QWidget *parent)
{
    PublishingDialog dialog(settings, defaultPrefix, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The dialog still exists after exec() returns, so its fields are read from it here.
    return dialog.settings();
}
