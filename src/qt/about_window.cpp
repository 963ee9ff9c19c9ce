/*
 * Builds the about dialog as a three-column grid: the heading on top, then a row for the data
 * folder and one for the guide (label, path, button), and an OK button below. The widgets are made
 * as children of the dialog, so the returned pointer owns them all. The open buttons pass on the
 * original paths, while the labels show a tidied form.
 */
#include "qt/about_window.h"

#include "qt/widget_text.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace
{

QString ShownPath(const std::string& path)
{
    // The bytes are decoded as a file name and then cleaned: /a//b/../c shows as /a/c.
    return QDir::toNativeSeparators(QDir::cleanPath(QFile::decodeName(QByteArray::fromStdString(path))));
}

QLabel* PathLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

std::unique_ptr<QDialog> MakeAboutWindow(const AboutInfo& about, QWidget* parent,
                                         std::function<bool(const std::string&)> open)
{
    auto window = std::make_unique<QDialog>(parent);
    window->setWindowTitle(ToQString(about.caption));
    auto* grid = new QGridLayout(window.get());
    auto* heading = new QLabel(ToQString(about.heading), window.get());
    heading->setTextFormat(Qt::PlainText);
    grid->addWidget(heading, 0, 0, 1, 3);

    grid->addWidget(new QLabel(ToQString(about.dataFolderLabel), window.get()), 1, 0);
    grid->addWidget(PathLabel(ShownPath(about.dataFolder), window.get()), 1, 1);
    auto* openFolder = new QPushButton(ToQString(about.openDataFolder), window.get());
    // A push button in a dialog is auto-default unless told otherwise; without this, Enter could
    // open the folder instead of pressing OK.
    openFolder->setAutoDefault(false);
    // The lambda holds its own copies, so about need not outlive this call.
    QObject::connect(openFolder, &QPushButton::clicked, window.get(),
                     [open, path = about.dataFolder] { open(path); });
    grid->addWidget(openFolder, 1, 2);

    grid->addWidget(new QLabel(ToQString(about.guideLabel), window.get()), 2, 0);
    // With an empty guide path the row stays, showing noGuide beside a disabled button.
    const bool guide = !about.guide.empty();
    grid->addWidget(PathLabel(guide ? ShownPath(about.guide) : ToQString(about.noGuide), window.get()), 2, 1);
    auto* openGuide = new QPushButton(ToQString(about.openGuide), window.get());
    openGuide->setAutoDefault(false);
    openGuide->setEnabled(guide);
    QObject::connect(openGuide, &QPushButton::clicked, window.get(), [open, path = about.guide] { open(path); });
    grid->addWidget(openGuide, 2, 2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, window.get());
    QObject::connect(buttons, &QDialogButtonBox::accepted, window.get(), &QDialog::accept);
    grid->addWidget(buttons, 3, 0, 1, 3);
    return window;
}
