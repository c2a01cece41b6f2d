#include "sheet/occupancy.h"

#include <inhouse/text/regional.h>
#include <inhouse/ui/colours.h>
#include <inhouse/ui/statustoggles.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <array>

namespace {
QColor StatusColour(quint8 statuses, bool dark)
{
  if (statuses & TWeekCellLoad::InProgress)
    return Colours::StatusFill(Colours::TStatus::InProgress, dark);
  if (statuses & TWeekCellLoad::Pending)
    return Colours::StatusFill(Colours::TStatus::Pending, dark);
  if (statuses & TWeekCellLoad::Concluded)
    return Colours::StatusFill(Colours::TStatus::Concluded, dark);
  return Colours::StatusFill(Colours::TStatus::Unknown, dark);
}

// What a cell shows under its pattern: its statuses' colour, or the grey of hours outside
// working time when nothing covers it.
QColor CellColour(const TWeekCellLoad &load, bool dark)
{
  return load.count > 0 ? StatusColour(load.statuses, dark) : Colours::OffShiftFill(dark);
}

// The colour with diagonal lines of another shade of it (darker on a light palette, lighter on
// a dark one) where reservations overlap, and with dots where the hour lies outside working
// time: seen at a glance, and the order numbers on it stay readable. A texture, so it prints as
// it shows.
QBrush Patterned(const QColor &colour, bool dark, bool hatched, bool dotted)
{
  QPixmap tile(8, 8);
  tile.fill(colour);
  QPainter p(&tile);
  if (hatched) {
    p.setPen(QPen(dark ? colour.lighter(150) : colour.darker(190), 1));
    p.drawLine(0, 7, 7, 0);
  }
  if (dotted) {
    p.fillRect(1, 1, 2, 2, Colours::OffShiftDots(dark));
    p.fillRect(5, 5, 2, 2, Colours::OffShiftDots(dark));
  }
  return QBrush(tile);
}

// The grid's model holds the paper's brushes (the print reads them); on the screen each is
// swapped for the brush of the grid's palette, under a text colour that reads on it.
class TOccupancyDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

protected:
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
  {
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->backgroundBrush.style() == Qt::NoBrush)
      return;
    const bool dark = Colours::IsDark(option->palette);
    for (int count = 0; count <= 2; ++count)
      for (bool offShift : {false, true})
        for (quint8 key = 0; key < 8; ++key)
          if (const TWeekCellLoad load{count, key, offShift}; option->backgroundBrush == OccupancyBrush(load)) {
            option->backgroundBrush = OccupancyBrush(load, dark);
            option->palette.setColor(QPalette::Text, Colours::InkOn(CellColour(load, dark), option->palette));
            return;
          }
  }
};

QString DateTimeText(zrt::TDateTime value) { return FormatDateTimeText(QStringLiteral("dd/mm/yyyy hh:nn"), value); }
} // namespace

QBrush OccupancyBrush(const TWeekCellLoad &load, bool dark)
{
  if (load.count <= 0 && !load.offShift)
    return {};
  // A few brushes serve every cell, each shared rather than built per cell: by palette, by none,
  // one or more reservations, by working or not, by statuses.
  static std::array<QBrush, 8> brushes[2][3][2];
  const int many = std::min(load.count, 2);
  const quint8 key = many > 0 ? load.statuses & 7 : 0;
  QBrush &b = brushes[dark][many][load.offShift][key];
  if (b.style() == Qt::NoBrush) {
    const QColor colour = CellColour({many, key, load.offShift}, dark);
    b = many < 2 && !load.offShift ? QBrush(colour) : Patterned(colour, dark, many == 2, load.offShift);
  }
  return b;
}

void ShowOccupancy(QAbstractItemView *grid) { grid->setItemDelegate(new TOccupancyDelegate(grid)); }

QString StatusName(QChar status)
{
  switch (WeekStatusBit(status)) {
  case TWeekCellLoad::Pending: return TStatusToggles::Names()[0];
  case TWeekCellLoad::InProgress: return TStatusToggles::Names()[1];
  case TWeekCellLoad::Concluded: return TStatusToggles::Names()[2];
  default: return {};
  }
}

QString OccupancyHint(const std::vector<TWeekReservation> &reservations, const std::vector<int> &covering, TShift shift)
{
  QStringList lines;
  if (covering.size() > 1)
    lines << QStringLiteral("%1 reservas nesta hora:").arg(covering.size());
  for (int i : covering) {
    const TWeekReservation &r = reservations[size_t(i)];
    QString line = QStringLiteral("Ordem ") + r.order;
    if (!r.product.isEmpty())
      line += QStringLiteral(" · ") + r.product;
    line += QStringLiteral("\n") + DateTimeText(r.start);
    if (r.end > r.start)
      line += QStringLiteral(" até ") + DateTimeText(r.end);
    const QString status = StatusName(r.status);
    if (!status.isEmpty())
      line += QStringLiteral(" · ") + status;
    lines << line;
  }
  if (shift == TShift::Off)
    lines << QStringLiteral("Fora do turno");
  else if (shift == TShift::Partly)
    lines << QStringLiteral("Parcialmente fora do turno");
  return lines.join(QLatin1Char('\n'));
}

QList<TReportKey> OccupancyKeys(bool dark)
{
  return {{OccupancyBrush({1, TWeekCellLoad::Pending}, dark), StatusName(u'1')},
          {OccupancyBrush({1, TWeekCellLoad::InProgress}, dark), StatusName(u'2')},
          {OccupancyBrush({1, TWeekCellLoad::Concluded}, dark), StatusName(u'3')},
          {OccupancyBrush({2, TWeekCellLoad::Pending}, dark), QStringLiteral("Mais de uma reserva")},
          {OccupancyBrush({0, 0, true}, dark), QStringLiteral("Fora do turno")}};
}

QWidget *OccupancyLegend(QWidget *parent)
{
  auto *legend = new QWidget(parent);
  legend->setObjectName(QStringLiteral("panLegenda"));
  legend->setAccessibleName(QStringLiteral("Legenda"));
  auto *row = new QHBoxLayout(legend);
  row->setContentsMargins(6, 3, 6, 3);
  row->setSpacing(4);
  for (const TReportKey &e : OccupancyKeys(Colours::IsDark(legend->palette()))) {
    QPixmap swatch(18, 12);
    swatch.fill(Qt::transparent);
    QPainter p(&swatch);
    p.fillRect(swatch.rect(), e.brush);
    p.setPen(legend->palette().color(QPalette::Mid));
    p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    p.end();
    auto *box = new QLabel(legend);
    box->setPixmap(swatch);
    box->setAccessibleName(QStringLiteral("Cor: ") + e.text);
    auto *name = new QLabel(e.text, legend);
    row->addWidget(box);
    row->addWidget(name);
    row->addSpacing(10);
  }
  row->addStretch();
  return legend;
}
