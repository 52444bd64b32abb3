// own
#include "messageboxes.h"
// Qt
#include <QAbstractButton>
#include <QApplication>

namespace testdata {

BoxAnswerer::BoxAnswerer()
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
    m_timer.start(0);
}

void BoxAnswerer::answer()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->buttons().size(),
                     box->textFormat()});
    if (inspect)
        inspect(*box);
    if (QAbstractButton *chosen = box->button(button))
        chosen->click();
    else if (QAbstractButton *ok = box->button(QMessageBox::Ok))
        ok->click();
    else
        box->done(0);
}

std::vector<Box> answerBoxes(const std::function<void()> &action)
{
    BoxAnswerer answerer;
    action();
    return answerer.boxes;
}

} // namespace testdata
