// Measures the working calendar: a year of working intervals for every machine of a large plant,
// next to its floor, reading the calendar rows themselves. The plant: 2,000 machines in six
// groups (three shifts Monday to Saturday, two Monday to Friday, one plus Saturday morning,
// around the clock, ...), a tenth of them with shifts of their own, the plant's days off and a
// few of each group's.
// Usage: bench_calendar [--machines N] [--days N] [--runs N]
#include <benchkit.h>

#include <calendar.h>
#include <nativedb.h>

#include <zrt/appserver/schema.h>
#include <zrt/appserver/sqltexts.h>
#include <zrt/dburl/dburl.h>

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdio>

using namespace zrt::appserver;
using namespace zrt::bench;

namespace {

const char *const kGroups[] = {"INJ", "EXT", "PRE", "TOR", "FOR", "EMB"};

void exec(QSqlQuery &q, const QString &sql)
{
  if (!q.exec(sql))
    qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

void buildPlant(const QString &url, int machines, int firstYear)
{
  initSchema(url);
  QSqlDatabase db = zrt::openDatabase(url, QStringLiteral("bench-calendar"));
  {
    QSqlQuery q(db);
    db.transaction();
    for (const char *g : kGroups)
      exec(q, QStringLiteral("INSERT INTO GRUPOEQUIPA VALUES ('%1', '%1')").arg(QLatin1String(g)));
    QSqlQuery insShift(db);
    insShift.prepare(QStringLiteral("INSERT INTO TURNOEQUIPA VALUES (?, ?, ?, ?, ?)"));
    // A group's shift, or a machine's when `machine` is set.
    auto shift = [&insShift](const QString &owner, bool machine, int weekday, const char *from, const char *to) {
      insShift.bindValue(0, machine ? QVariant() : QVariant(owner));
      insShift.bindValue(1, machine ? QVariant(owner) : QVariant());
      insShift.bindValue(2, weekday);
      insShift.bindValue(3, QLatin1String(from));
      insShift.bindValue(4, QLatin1String(to));
      if (!insShift.exec())
        qFatal("%s", qPrintable(insShift.lastError().text()));
    };
    const QString inj = QStringLiteral("INJ"), ext = QStringLiteral("EXT"), pre = QStringLiteral("PRE"),
                  tor = QStringLiteral("TOR"), forno = QStringLiteral("FOR"), emb = QStringLiteral("EMB");
    for (int d = 1; d <= 7; ++d) {
      if (d <= 6) {
        shift(inj, false, d, "06:00", "14:00");
        shift(inj, false, d, "14:00", "22:00");
        shift(inj, false, d, "22:00", "06:00");
      }
      if (d <= 5) {
        shift(ext, false, d, "06:00", "14:00");
        shift(ext, false, d, "14:00", "22:00");
        shift(pre, false, d, "07:00", "17:00");
        shift(tor, false, d, "06:00", "15:48");
        shift(emb, false, d, "07:00", "16:48");
      }
      shift(forno, false, d, "00:00", "00:00");
    }
    shift(emb, false, 6, "07:00", "12:00");
    QSqlQuery ins(db);
    ins.prepare(QStringLiteral("INSERT INTO EQUIPAPROD (CDEQUIPPRO, NMEQUIPPRO, CDGRUPOEQUIPA) VALUES (?, ?, ?)"));
    for (int i = 0; i < machines; ++i) {
      const QString code = QStringLiteral("%1%2").arg(QLatin1String(kGroups[i % 6])).arg(i / 6 + 1, 4, 10, QLatin1Char('0'));
      ins.bindValue(0, code);
      ins.bindValue(1, code);
      ins.bindValue(2, QLatin1String(kGroups[i % 6]));
      if (!ins.exec())
        qFatal("%s", qPrintable(ins.lastError().text()));
      if (i % 10 == 3) // its own calendar: two shifts, Monday to Saturday
        for (int d = 1; d <= 6; ++d) {
          shift(code, true, d, "05:00", "13:00");
          shift(code, true, d, "13:00", "21:00");
        }
    }
    for (int year = firstYear; year <= firstYear + 1; ++year) {
      for (const char *md : {"01-01", "04-21", "05-01", "09-07", "10-12", "11-02", "11-15", "11-20", "12-25"})
        exec(q, QStringLiteral("INSERT INTO FERIADO VALUES ('%1-%2', NULL, 'Feriado')").arg(year).arg(QLatin1String(md)));
      for (const char *g : kGroups)
        exec(q, QStringLiteral("INSERT INTO FERIADO VALUES ('%1-07-1%2', '%3', 'Manutenção')")
                    .arg(year)
                    .arg(g[0] % 10)
                    .arg(QLatin1String(g)));
    }
    db.commit();
  }
  db.close();
  db = QSqlDatabase();
  QSqlDatabase::removeDatabase(QStringLiteral("bench-calendar"));
}

std::optional<std::string> optionalText(const SqlRows &rows, int c)
{
  if (rows.isNull(c))
    return std::nullopt;
  return std::string(rows.text(c));
}

} // namespace

int main(int argc, char **argv)
{
  QCoreApplication app(argc, argv);
  int machines = 2000, days = 366, runs = 10;
  const QStringList args = app.arguments();
  for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == QLatin1String("--machines"))
      machines = args[i + 1].toInt();
    else if (args[i] == QLatin1String("--days"))
      days = args[i + 1].toInt();
    else if (args[i] == QLatin1String("--runs"))
      runs = args[i + 1].toInt();
  }
  QTemporaryDir dir;
  const QString url = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("calendar.db"));
  const QDate first(2026, 1, 1);
  buildPlant(url, machines, first.year());
  const std::int64_t epoch = QDate(1899, 12, 30).toJulianDay();
  const std::int64_t from = (first.toJulianDay() - epoch) * kSecondsPerDay, to = from + std::int64_t(days) * kSecondsPerDay;
  const std::string firstDay = first.addDays(-1).toString(Qt::ISODate).toStdString();
  const std::string dayAfter = first.addDays(days + 1).toString(Qt::ISODate).toStdString();

  std::printf("%s\n", machineLine().c_str());
  std::printf("working intervals of %d machines over %d days, SQLite, best and median of %d runs\n", machines, days, runs);

  // The floor: the machines and the calendar rows read straight through SQLite's C library.
  std::vector<double> floorMs, productMs, buildMs;
  std::size_t intervals = 0;
  const std::unique_ptr<FloorDb> floor = FloorDb::open(url);
  const std::unique_ptr<NativeDb> db = NativeDb::open(url);
  static const char *const kMachines = "SELECT CDEQUIPPRO, CDGRUPOEQUIPA FROM EQUIPAPROD ORDER BY CDEQUIPPRO";
  for (int run = 0; run < runs; ++run) {
    auto t0 = Clock::now();
    long rows = floor->run(kMachines, {}).rows;
    rows += floor->run(sql::kSqlShifts, {}).rows;
    rows += floor->run(sql::kSqlDaysOff, {firstDay, dayAfter}).rows;
    floorMs.push_back(msSince(t0));

    // The product: the same rows into the calendar, then every machine's year.
    t0 = Clock::now();
    std::vector<std::pair<std::string, std::string>> list;
    for (SqlRows &r = db->exec(kMachines, {}); r.next();)
      list.emplace_back(std::string(r.text(0)), std::string(r.text(1)));
    std::vector<ShiftRow> shifts;
    for (SqlRows &r = db->exec(sql::kSqlShifts, {}); r.next();)
      shifts.push_back({optionalText(r, 0), optionalText(r, 1), r.number(2), optionalText(r, 3), optionalText(r, 4)});
    std::vector<HolidayRow> holidays;
    for (SqlRows &r = db->exec(sql::kSqlDaysOff, {firstDay, dayAfter}); r.next();)
      holidays.push_back({optionalText(r, 0), optionalText(r, 1)});
    db->done();
    const WorkCalendar calendar(shifts, holidays);
    const double built = msSince(t0);
    std::vector<Interval> out;
    intervals = 0;
    for (const auto &[code, group] : list) {
      out.clear();
      calendar.workingTime(code, group, from, to, out);
      intervals += out.size();
    }
    productMs.push_back(msSince(t0));
    buildMs.push_back(built);
    if (rows <= 0)
      return 1;
  }
  const double f = percentile(floorMs, 0.5), p = percentile(productMs, 0.5), b = percentile(buildMs, 0.5);
  std::printf("floor (read the rows):         best %8.2f ms, median %8.2f ms\n", percentile(floorMs, 0), f);
  std::printf("rows read into the calendar:   best %8.2f ms, median %8.2f ms\n", percentile(buildMs, 0), b);
  std::printf("and every machine's intervals: best %8.2f ms, median %8.2f ms (%zu intervals), %.2fx the floor\n",
              percentile(productMs, 0), p, intervals, p / f);
  return 0;
}
