// own
#include "plaintext.h"
// Qt
#include <QInputDialog>
#include <QLabel>
#include <QTextDocument>

void InformPlain(QWidget *AParent, const QString &ATitle, const QString &AText, QMessageBox::Icon AIcon)
{
    QMessageBox box(AIcon, ATitle, AText, QMessageBox::Ok, AParent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool AskYesNoPlain(QWidget *AParent, const QString &ATitle, const QString &AQuestion)
{
    QMessageBox box(QMessageBox::Question, ATitle, AQuestion, QMessageBox::Yes | QMessageBox::No, AParent);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> AskTextPlain(QWidget *AParent, const QString &ATitle, const QString &ALabel,
                                    const QString &AText)
{
    QInputDialog dialog(AParent);
    dialog.setWindowTitle(ATitle);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(ALabel);
    dialog.setTextValue(AText);
    for (QLabel *label : dialog.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString PlainToolTip(const QString &AText)
{
    // A tooltip is rich text whenever it looks like markup: the text goes escaped into a
    // paragraph of the program's own, which is always taken as rich text.
    return AText.isEmpty() ? QString() : Qt::convertFromPlainText(AText, Qt::WhiteSpaceNormal);
}
