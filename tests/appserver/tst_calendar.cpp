// The working calendar on its own: rows in, working intervals out, in a week of March 2026
// (Monday the 2nd). Machine EQ1 of group G1 throughout.
#include <calendar.h>

#include <QDate>
#include <QtTest>

using namespace zrt::appserver;

namespace {
const qint64 kEpoch = QDate(1899, 12, 30).toJulianDay();

// "2026-03-02 08:00" on the seconds scale.
std::int64_t at(const QString &text)
{
  const QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
  return (t.date().toJulianDay() - kEpoch) * kSecondsPerDay + t.time().msecsSinceStartOfDay() / 1000;
}

// "02 08:00-02 16:00 03 08:00-03 16:00": day of the month and time of each end.
QString render(const std::vector<Interval> &spans)
{
  auto point = [](std::int64_t s) {
    const QDate d = QDate::fromJulianDay(s / kSecondsPerDay + kEpoch);
    return QStringLiteral("%1 %2").arg(d.day(), 2, 10, QLatin1Char('0')).arg(hourText(s));
  };
  QStringList out;
  for (const Interval &i : spans)
    out << point(i.start) + QLatin1Char('-') + point(i.end);
  return out.join(QLatin1Char(' '));
}

std::optional<std::string> column(const QString &s)
{
  if (s == QLatin1String("-"))
    return std::nullopt;
  return s.toStdString();
}
} // namespace

class tst_calendar : public QObject {
  Q_OBJECT
private slots:
  void workingTime_data()
  {
    // Shifts as "group|equipment|weekday|start|end" and days off as "date|group", "-" for NULL.
    QTest::addColumn<QString>("shifts"); // separated by ";"
    QTest::addColumn<QString>("daysOff");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("skipped");
    const QString mon = QStringLiteral("2026-03-02 00:00"), wed = QStringLiteral("2026-03-04 00:00");
    const QString weekdays = QStringLiteral("G1|-|1|08:00|16:00;G1|-|2|08:00|16:00");
    // clang-format off
    QTest::newRow("no rows: around the clock") << "" << "" << mon << wed << "02 00:00-04 00:00" << 0;
    QTest::newRow("days off do not touch a machine without shifts")
        << "" << "2026-03-02|-" << mon << wed << "02 00:00-04 00:00" << 0;
    QTest::newRow("group shifts, day by day") << weekdays << "" << mon << wed << "02 08:00-02 16:00 03 08:00-03 16:00" << 0;
    QTest::newRow("clipped to the period") << weekdays << "" << "2026-03-02 10:00" << "2026-03-03 09:00"
        << "02 10:00-02 16:00 03 08:00-03 09:00" << 0;
    QTest::newRow("a weekday without shifts") << "G1|-|3|08:00|16:00" << "" << mon << wed << "" << 0;
    QTest::newRow("night shift runs into the next day") << "G1|-|1|22:00|06:00" << "" << mon << wed
        << "02 22:00-03 06:00" << 0;
    QTest::newRow("night shift begun before the period") << "G1|-|1|22:00|06:00" << ""
        << "2026-03-03 00:00" << wed << "03 00:00-03 06:00" << 0;
    QTest::newRow("00:00 to 00:00 is the whole day") << "G1|-|1|00:00|00:00" << "" << mon << wed
        << "02 00:00-03 00:00" << 0;
    QTest::newRow("24:00 ends the day") << "G1|-|1|16:00|24:00" << "" << mon << wed
        << "02 16:00-03 00:00" << 0;
    QTest::newRow("three shifts join across midnight")
        << "G1|-|1|06:00|14:00;G1|-|1|14:00|22:00;G1|-|1|22:00|06:00;G1|-|2|06:00|14:00" << ""
        << mon << wed << "02 06:00-03 14:00" << 0;
    QTest::newRow("overlapping shifts of a day merge") << "G1|-|1|08:00|12:00;G1|-|1|10:00|14:00"
        << "" << mon << wed << "02 08:00-02 14:00" << 0;
    QTest::newRow("the machine's rows replace its group's") << "G1|-|1|08:00|16:00;-|EQ1|2|10:00|12:00"
        << "" << mon << wed << "03 10:00-03 12:00" << 0;
    QTest::newRow("another machine's rows do not apply") << "G1|-|1|08:00|16:00;-|EQ10|1|10:00|12:00"
        << "" << mon << wed << "02 08:00-02 16:00" << 0;
    QTest::newRow("another group's rows do not apply") << "G10|-|1|08:00|16:00" << "" << mon << wed
        << "02 00:00-04 00:00" << 0;
    QTest::newRow("a plant day off removes the day's shifts") << weekdays << "2026-03-02|-" << mon << wed
        << "03 08:00-03 16:00" << 0;
    QTest::newRow("the group's day off") << weekdays << "2026-03-03|G1" << mon << wed << "02 08:00-02 16:00" << 0;
    QTest::newRow("another group's day off") << weekdays << "2026-03-03|G2" << mon << wed
        << "02 08:00-02 16:00 03 08:00-03 16:00" << 0;
    QTest::newRow("a day off keeps the night shift begun the day before")
        << "G1|-|7|22:00|06:00;G1|-|1|22:00|06:00" << "2026-03-02|-" << "2026-03-01 00:00" << wed
        << "01 22:00-02 06:00" << 0;
    QTest::newRow("a day off stored with a time of day") << weekdays << "2026-03-02 00:00:00|-" << mon << wed
        << "03 08:00-03 16:00" << 0;
    QTest::newRow("unreadable rows skipped, the rest holds")
        << "G1|-|1|08:00|16:00;G1|-|9|08:00|16:00;G1|-|2|25:00|26:00;G1|-|2|08:00|12:60;G1|EQ1|2|08:00|16:00;-|-|2|08:00|16:00;G1|-|-|08:00|16:00;G1|-|2.5|08:00|16:00;G1|-|2|24:00|02:00;G1|-|2|8h|16:00"
        << "2026-02-30|-;-|-" << mon << wed << "02 08:00-02 16:00" << 11;
    QTest::newRow("padded columns, one hour digit") << " G1 |-|1|8:00 |16:00 " << "" << mon << wed
        << "02 08:00-02 16:00" << 0;
    QTest::newRow("an empty period") << weekdays << "" << "2026-03-02 10:00" << "2026-03-02 10:00" << "" << 0;
    // clang-format on
  }
  void workingTime()
  {
    QFETCH(QString, shifts);
    QFETCH(QString, daysOff);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, expected);
    QFETCH(int, skipped);
    std::vector<ShiftRow> s;
    for (const QString &row : shifts.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QStringList c = row.split(QLatin1Char('|'));
      bool isNumber = false;
      const double weekday = c[2].toDouble(&isNumber);
      s.push_back(
          {column(c[0]), column(c[1]), isNumber ? std::optional<double>(weekday) : std::nullopt, column(c[3]), column(c[4])});
    }
    std::vector<HolidayRow> h;
    for (const QString &row : daysOff.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QStringList c = row.split(QLatin1Char('|'));
      h.push_back({column(c[0]), column(c[1])});
    }
    std::vector<std::string> rejected;
    const WorkCalendar calendar(s, h, &rejected);
    QCOMPARE(render(calendar.workingTime("EQ1", "G1", at(from), at(to))), expected);
    QCOMPARE(int(rejected.size()), skipped);
    for (const std::string &r : rejected) // each names its table and what is wrong
      QVERIFY2((r.rfind("TURNOEQUIPA (", 0) == 0 || r.rfind("FERIADO (", 0) == 0) && r.find("): ") != std::string::npos,
               r.c_str());
  }

  void shiftTimes_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("endOfDay");
    QTest::addColumn<int>("seconds"); // -1: refused
    QTest::newRow("hours and minutes") << "08:30" << false << 8 * 3600 + 1800;
    QTest::newRow("one hour digit") << "8:30" << false << 8 * 3600 + 1800;
    QTest::newRow("midnight") << "00:00" << false << 0;
    QTest::newRow("last minute") << "23:59" << false << 86340;
    QTest::newRow("24:00 ends a day") << "24:00" << true << 86400;
    QTest::newRow("24:00 starts none") << "24:00" << false << -1;
    QTest::newRow("24:30") << "24:30" << true << -1;
    QTest::newRow("25:00") << "25:00" << true << -1;
    QTest::newRow("minute 60") << "08:60" << false << -1;
    QTest::newRow("seconds") << "08:00:00" << false << -1;
    QTest::newRow("no colon") << "0800" << false << -1;
    QTest::newRow("empty") << "" << false << -1;
    QTest::newRow("sign") << "-1:00" << false << -1;
  }
  void shiftTimes()
  {
    QFETCH(QString, text);
    QFETCH(bool, endOfDay);
    QFETCH(int, seconds);
    QCOMPARE(parseShiftTime(text.toStdString(), endOfDay).value_or(-1), seconds);
  }

  void weekdays()
  {
    // 30/12/1899 was a Saturday; the scale runs both ways from it.
    for (const QDate &d : {QDate(1899, 12, 30), QDate(1800, 1, 1), QDate(2026, 3, 2), QDate(2026, 12, 13), QDate(9999, 12, 31)})
      QCOMPARE(weekdayOf(d.toJulianDay() - kEpoch), d.dayOfWeek());
  }
};

QTEST_GUILESS_MAIN(tst_calendar)
#include "tst_calendar.moc"
