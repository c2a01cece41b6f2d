#include "calendar.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace zrt::appserver {
namespace {

const qint64 kEpochJulianDay = QDate(1899, 12, 30).toJulianDay();

std::string_view trimmed(std::string_view s)
{
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

// A code column counts as filled when it holds more than blanks (CHAR columns pad).
std::optional<std::string> codeOf(const std::optional<std::string> &column)
{
  if (!column)
    return std::nullopt;
  const std::string_view t = trimmed(*column);
  if (t.empty())
    return std::nullopt;
  return std::string(t);
}

std::string shown(const std::optional<std::string> &s) { return s ? "'" + *s + "'" : std::string("nulo"); }

std::string shiftKey(const ShiftRow &r)
{
  std::string weekday = "nulo";
  if (r.weekday) {
    const double w = *r.weekday;
    weekday = w == std::floor(w) && std::abs(w) < 1e9 ? std::to_string(std::int64_t(w)) : std::to_string(w);
  }
  return "TURNOEQUIPA (grupo " + shown(r.group) + ", equipamento " + shown(r.equipment) + ", dia " + weekday + ", " +
         shown(r.start) + " a " + shown(r.end) + ")";
}

// Sorts and merges one weekday's shifts where they touch or overlap.
void merge(std::vector<Interval> &day)
{
  std::sort(day.begin(), day.end(), [](const Interval &a, const Interval &b) { return a.start < b.start; });
  std::vector<Interval> out;
  for (const Interval &s : day) {
    if (!out.empty() && s.start <= out.back().end)
      out.back().end = std::max(out.back().end, s.end);
    else
      out.push_back(s);
  }
  day = std::move(out);
}

// [from, to) clipped onto the end of `out`, merged with the last interval it touches.
void append(std::vector<Interval> &out, std::size_t first, std::int64_t s, std::int64_t e, std::int64_t from, std::int64_t to)
{
  s = std::max(s, from);
  e = std::min(e, to);
  if (e <= s)
    return;
  if (out.size() > first && s <= out.back().end)
    out.back().end = std::max(out.back().end, e);
  else
    out.push_back({s, e});
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

} // namespace

int weekdayOf(std::int64_t day)
{
  // Day 0 was a Saturday (6); day 2 a Monday.
  return int(((day + 5) % 7 + 7) % 7) + 1;
}

std::optional<int> parseShiftTime(std::string_view text, bool endOfDay)
{
  const std::string_view t = trimmed(text);
  const std::size_t colon = t.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 2 || t.size() != colon + 3)
    return std::nullopt;
  int h = 0, m = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (i == colon)
      continue;
    if (t[i] < '0' || t[i] > '9')
      return std::nullopt;
    (i < colon ? h : m) = (i < colon ? h : m) * 10 + (t[i] - '0');
  }
  if (m > 59 || h > 24 || (h == 24 && (m != 0 || !endOfDay)))
    return std::nullopt;
  return h * 3600 + m * 60;
}

WorkCalendar::WorkCalendar(const std::vector<ShiftRow> &shifts, const std::vector<HolidayRow> &holidays,
                           std::vector<std::string> *rejected)
{
  auto reject = [rejected](std::string key, const char *why) {
    if (rejected)
      rejected->push_back(std::move(key) + ": " + why);
  };
  for (const ShiftRow &r : shifts) {
    const auto group = codeOf(r.group), equipment = codeOf(r.equipment);
    if (group.has_value() == equipment.has_value()) {
      reject(shiftKey(r), group ? "grupo e equipamento informados juntos" : "sem grupo nem equipamento");
      continue;
    }
    if (!r.weekday || *r.weekday != std::floor(*r.weekday) || *r.weekday < 1 || *r.weekday > 7) {
      reject(shiftKey(r), "dia da semana fora de 1 a 7");
      continue;
    }
    const int start = r.start ? parseShiftTime(*r.start, false).value_or(-1) : -1;
    const int end = r.end ? parseShiftTime(*r.end, true).value_or(-1) : -1;
    if (start < 0 || end < 0) {
      reject(shiftKey(r), start < 0 ? "hora inicial inválida" : "hora final inválida");
      continue;
    }
    // An end not after the start is on the next day: "22:00" to "06:00", "00:00" to "00:00".
    const std::int64_t e = end > start ? end : end + kSecondsPerDay;
    Week &week = equipment ? machines_[*equipment] : groups_[*group];
    week[std::size_t(*r.weekday) - 1].push_back({start, e});
  }
  for (auto *owners : {&machines_, &groups_})
    for (auto &[code, week] : *owners)
      for (std::vector<Interval> &day : week)
        merge(day);

  for (const HolidayRow &r : holidays) {
    const std::string_view text = r.date ? trimmed(*r.date) : std::string_view();
    const QDate date =
        text.size() >= 10 ? QDate::fromString(QLatin1String(text.data(), 10), QStringLiteral("yyyy-MM-dd")) : QDate();
    if (!date.isValid() || (text.size() > 10 && text[10] != ' ' && text[10] != 'T')) {
      reject("FERIADO (data " + shown(r.date) + ", grupo " + shown(r.group) + ")", "data inválida");
      continue;
    }
    const std::int64_t day = date.toJulianDay() - kEpochJulianDay;
    if (const auto group = codeOf(r.group))
      groupDaysOff_[*group].push_back(day);
    else
      plantDaysOff_.push_back(day);
  }
  std::sort(plantDaysOff_.begin(), plantDaysOff_.end());
  for (auto &[code, days] : groupDaysOff_)
    std::sort(days.begin(), days.end());
}

const WorkCalendar::Week *WorkCalendar::weekOf(std::string_view equipment, std::string_view group) const
{
  // Lookups by a temporary key: the maps hold std::string keys without heterogeneous lookup.
  if (const auto m = machines_.find(std::string(equipment)); m != machines_.end())
    return &m->second;
  if (group.empty())
    return nullptr;
  if (const auto g = groups_.find(std::string(group)); g != groups_.end())
    return &g->second;
  return nullptr;
}

bool WorkCalendar::hasShifts(std::string_view equipment, std::string_view group) const { return weekOf(equipment, group); }

void WorkCalendar::workingTime(std::string_view equipment, std::string_view group, std::int64_t from, std::int64_t to,
                               std::vector<Interval> &out) const
{
  if (to <= from)
    return;
  const Week *week = weekOf(equipment, group);
  if (!week) {
    out.push_back({from, to});
    return;
  }
  const std::size_t first = out.size();
  const std::int64_t firstDay = floorDiv(from, kSecondsPerDay) - 1;
  // The plant's and the group's days off from the first day on, walked beside the days.
  struct DaysOff {
    const std::int64_t *at, *end;
    bool has(std::int64_t day)
    {
      while (at != end && *at < day)
        ++at;
      return at != end && *at == day;
    }
  };
  auto walkFrom = [firstDay](const std::vector<std::int64_t> &days) {
    return DaysOff{std::lower_bound(days.data(), days.data() + days.size(), firstDay), days.data() + days.size()};
  };
  DaysOff plant = walkFrom(plantDaysOff_), own{nullptr, nullptr};
  if (!group.empty() && !groupDaysOff_.empty())
    if (const auto g = groupDaysOff_.find(std::string(group)); g != groupDaysOff_.end())
      own = walkFrom(g->second);
  // A shift lasts at most a day, so only the day before the period can reach into it. Within a
  // day the shifts are in order, and every one of a day starts before those of the next: the
  // clipped intervals arrive sorted by start and merge as they come.
  for (std::int64_t day = firstDay; day * kSecondsPerDay < to; ++day) {
    const std::vector<Interval> &shifts = (*week)[std::size_t(weekdayOf(day) - 1)];
    if (shifts.empty() || plant.has(day) || own.has(day))
      continue;
    const std::int64_t midnight = day * kSecondsPerDay;
    for (const Interval &s : shifts)
      append(out, first, midnight + s.start, midnight + s.end, from, to);
  }
}

std::vector<Interval> WorkCalendar::workingTime(std::string_view equipment, std::string_view group, std::int64_t from,
                                                std::int64_t to) const
{
  std::vector<Interval> out;
  workingTime(equipment, group, from, to, out);
  return out;
}

} // namespace zrt::appserver
