#pragma once

// Qt
#include <QMessageBox>
#include <QString>
#include <QTimer>
// std
#include <functional>
#include <vector>

namespace testdata {

// A message box as the user saw it.
struct Box {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    qsizetype buttonCount = 0;
    Qt::TextFormat format = Qt::AutoText;
};

// While alive, answers every modal message box with OK (closes one without OK) and records
// what it showed.
class BoxAnswerer
{
public:
    BoxAnswerer();
    BoxAnswerer(const BoxAnswerer &) = delete;
    BoxAnswerer &operator=(const BoxAnswerer &) = delete;

    std::vector<Box> boxes;
    // The button pressed where the box has it, in place of OK.
    QMessageBox::StandardButton button = QMessageBox::Ok;
    // Looks at each box as it is shown, before it is answered.
    std::function<void(QMessageBox &)> inspect;

private:
    void answer();

    QTimer m_timer;
};

// Runs action and answers every message box it brings up; the boxes in the order they came.
std::vector<Box> answerBoxes(const std::function<void()> &action);

} // namespace testdata
