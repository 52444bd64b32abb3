#pragma once

// Qt
#include <QMessageBox>
#include <QString>
// std
#include <optional>

class QWidget;

// Message boxes and tooltips that show their text as written. Names of players and tasks, the
// catalogue and what a server says may hold anything, markup included; Qt's own helpers would
// render such a text as HTML (and load the pictures it names).

// A box with one OK button.
void InformPlain(QWidget *AParent, const QString &ATitle, const QString &AText,
                 QMessageBox::Icon AIcon = QMessageBox::Information);
// A question answered with Yes or No (Escape: No); true for Yes.
bool AskYesNoPlain(QWidget *AParent, const QString &ATitle, const QString &AQuestion);
// A line of text asked for under ALabel, the box starting with AText; none when cancelled.
std::optional<QString> AskTextPlain(QWidget *AParent, const QString &ATitle, const QString &ALabel,
                                    const QString &AText);
// A tooltip that shows AText as written, line breaks kept; empty for an empty text (no tooltip).
QString PlainToolTip(const QString &AText);
