#include "sheet/spans.h"

#include <algorithm>

std::vector<TSpan> MergedSpans(std::vector<TSpan> spans, zrt::TDateTime from, zrt::TDateTime to)
{
  std::sort(spans.begin(), spans.end(), [](const TSpan &a, const TSpan &b) { return a.start < b.start; });
  std::vector<TSpan> merged;
  for (const TSpan &s : spans) {
    const TSpan cut{std::max(s.start, from), std::min(s.end, to)};
    if (!(cut.end > cut.start))
      continue;
    if (!merged.empty() && cut.start <= merged.back().end)
      merged.back().end = std::max(merged.back().end, cut.end);
    else
      merged.push_back(cut);
  }
  return merged;
}

double SharedDays(const std::vector<TSpan> &a, const std::vector<TSpan> &b)
{
  double shared = 0;
  for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
    shared += std::max(0.0, std::min(a[i].end, b[j].end) - std::max(a[i].start, b[j].start));
    // The span that ends first can share nothing more.
    if (a[i].end < b[j].end)
      ++i;
    else
      ++j;
  }
  return shared;
}

std::vector<double> CoverPerSlot(const std::vector<TSpan> &merged, zrt::TDateTime from, double slotDays, int count)
{
  std::vector<double> cover(size_t(std::max(0, count)));
  size_t s = 0;
  for (int k = 0; k < count; ++k) {
    // Each bound from the origin, so rounding does not build up over a long period.
    const double low = from + k * slotDays, high = from + (k + 1) * slotDays;
    while (s < merged.size() && merged[s].end <= low)
      ++s;
    for (size_t t = s; t < merged.size() && merged[t].start < high; ++t)
      cover[size_t(k)] += std::min(merged[t].end, high) - std::max(merged[t].start, low);
  }
  return cover;
}

QSet<QDate> DaysWithoutWork(const std::vector<TSpan> &working, const QDate &first, const QDate &last)
{
  const int days = int(first.daysTo(last)) + 1;
  const zrt::TDateTime from = zrt::toDateTime(first);
  const std::vector<double> cover = CoverPerSlot(MergedSpans(working, from, from + std::max(0, days)), from, 1.0, days);
  QSet<QDate> off;
  for (int d = 0; d < days; ++d)
    if (cover[size_t(d)] <= 0)
      off.insert(first.addDays(d));
  return off;
}
