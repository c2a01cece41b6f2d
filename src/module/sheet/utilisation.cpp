#include "sheet/utilisation.h"

#include <inhouse/text/formatfloat.h>

#include <cmath>

namespace {
// Date-times carry seconds: sums are kept to them so rounding never shows 0,1 h too many.
qint64 Seconds(double days) { return std::llround(days * 86400.0); }

double TotalDays(const std::vector<TSpan> &merged)
{
  double days = 0;
  for (const TSpan &s : merged)
    days += s.end - s.start;
  return days;
}
} // namespace

TUtilisation Utilisation(std::vector<TSpan> reservations, std::vector<TSpan> working, zrt::TDateTime periodStart,
                         zrt::TDateTime periodEnd)
{
  TUtilisation u;
  u.reservations = int(reservations.size());
  const std::vector<TSpan> busy = MergedSpans(std::move(reservations), periodStart, periodEnd);
  const std::vector<TSpan> shifts = MergedSpans(std::move(working), periodStart, periodEnd);
  const qint64 busySeconds = Seconds(TotalDays(busy));
  const qint64 inShift = Seconds(SharedDays(busy, shifts));
  u.reservedHours = double(inShift) / 3600.0;
  u.workingHours = double(Seconds(TotalDays(shifts))) / 3600.0;
  u.overtimeHours = double(std::max<qint64>(0, busySeconds - inShift)) / 3600.0;
  return u;
}

QString UtilisationText(const TUtilisation &u)
{
  const QString hours = QStringLiteral("#,##0.0");
  QString text = (u.reservations == 1 ? QStringLiteral("1 reserva") : QStringLiteral("%1 reservas").arg(u.reservations)) +
                 QStringLiteral(" · ") + FormatFloat(hours, u.reservedHours) + QStringLiteral(" h reservadas de ") +
                 FormatFloat(hours, u.workingHours) + QStringLiteral(" h de turno");
  if (u.workingHours > 0)
    text += QStringLiteral(" (") + FormatFloat(QStringLiteral("0.0"), 100.0 * u.reservedHours / u.workingHours) +
            QStringLiteral("%)");
  if (u.overtimeHours > 0)
    text += QStringLiteral(" · ") + FormatFloat(hours, u.overtimeHours) + QStringLiteral(" h fora do turno");
  return text;
}
