// own
#include "lookupcombo.h"
// Qt
#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QWheelEvent>

TLookupComboBox::TLookupComboBox(platform::Dataset &dataset, bool sorted, QWidget *parent)
    : QComboBox(parent)
    , m_model(dataset, {"shortName"})
{
    setEditable(false);
    // A wheel notch over the box must not give it the focus (and then change the choice).
    setFocusPolicy(Qt::StrongFocus);
    // A long name is elided instead of widening the box and its list past the window.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    view()->setTextElideMode(Qt::ElideRight);
    m_sorted.setSourceModel(&m_model);
    m_sorted.setSortLocaleAware(true);
    m_sorted.setDynamicSortFilter(true);
    if (sorted)
        m_sorted.sort(0);
    setModel(&m_sorted);
    connect(&dataset, &platform::Dataset::currentRowChanged, this, &TLookupComboBox::showCurrentRow);
    connect(&dataset, &platform::Dataset::rowsReset, this, &TLookupComboBox::showCurrentRow);
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        const int recNo = m_sorted.index(index, 0).data(platform::DatasetModel::RecNoRole).toInt();
        ChooseRecNo(recNo);
    });
    showCurrentRow();
}

void TLookupComboBox::wheelEvent(QWheelEvent *event)
{
    // Scrolling the settings panel past a box must not change a player or end a game.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void TLookupComboBox::paintEvent(QPaintEvent *)
{
    // As QComboBox paints itself, with the entry elided: the style would cut it off mid-letter.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = ShownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

int TLookupComboBox::TextWidth() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style draws the text a pixel in from either side of the field.
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width() - 2;
}

QString TLookupComboBox::ShownText() const
{
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, TextWidth());
}

void TLookupComboBox::ChooseRecNo(int recNo)
{
    Dataset().moveTo(recNo);
    showCurrentRow();
    Q_EMIT Selected();
}

void TLookupComboBox::showCurrentRow()
{
    if (m_syncing)
        return;
    m_syncing = true;
    const int recNo = Dataset().isOpen() ? Dataset().recNo() : -1;
    const QModelIndex source = recNo >= 0 ? m_model.index(recNo, 0) : QModelIndex();
    setCurrentIndex(source.isValid() ? m_sorted.mapFromSource(source).row() : -1);
    m_syncing = false;
}
