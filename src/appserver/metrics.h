#pragma once
// The server's counters, read at GET /metrics in Prometheus' text format (0.0.4). Counting a
// call is a few relaxed atomic additions on fixed tables: a method name outside the known ones
// and an outcome outside the known codes share one "other" row, so no request can make the
// server keep more than it keeps from the start.
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

namespace zrt::appserver {

class Metrics {
public:
  // A call's outcome: kOk, a JSON-RPC error code, or an HTTP status (401, 405).
  static constexpr int kOk = 0;

  // One finished call as the access log writes it: `method` as the request named it ("-" when it
  // named none).
  void call(std::string_view method, int outcome, std::size_t rows, std::chrono::steady_clock::duration took);
  void dbError() { dbErrors_.fetch_add(1, std::memory_order_relaxed); }
  void dbReconnect() { dbReconnects_.fetch_add(1, std::memory_order_relaxed); }
  // A request refused for a missing or wrong token, and one held back because its address
  // failed too often.
  void authFailure() { authFailures_.fetch_add(1, std::memory_order_relaxed); }
  void authThrottled() { authThrottled_.fetch_add(1, std::memory_order_relaxed); }
  void tlsHandshake(bool ok) { (ok ? tlsHandshakes_ : tlsHandshakeFailures_).fetch_add(1, std::memory_order_relaxed); }
  // A working calendar row skipped as unreadable: true, and counted, the first time this server
  // meets it, so that it is logged once; false after. The plant's systems mend such a row in
  // their own time, and every call that reads it meanwhile skips it again. Past a cap of
  // distinct rows, false: the memory kept stays bounded.
  bool calendarRowSkipped(const std::string &row);

  std::string render(std::size_t connectionsOpen, bool draining) const;

private:
  static constexpr std::size_t kMethodRows = 9;   // the methods, "other", "none"
  static constexpr std::size_t kOutcomeRows = 10; // see outcomeRow()
  static constexpr std::size_t kBucketCount = 14;

  // Buckets hold the calls of their own span only; render() adds them up.
  struct alignas(64) PerMethod {
    std::array<std::atomic<std::uint64_t>, kOutcomeRows> calls{};
    std::array<std::atomic<std::uint64_t>, kBucketCount + 1> buckets{}; // the last: above 10 s
    std::atomic<std::uint64_t> nanoseconds{0};
    std::atomic<std::uint64_t> rows{0};
  };

  std::array<PerMethod, kMethodRows> methods_{};
  std::atomic<std::uint64_t> dbErrors_{0};
  std::atomic<std::uint64_t> dbReconnects_{0};
  std::atomic<std::uint64_t> calendarRowsSkipped_{0};
  std::atomic<std::uint64_t> authFailures_{0};
  std::atomic<std::uint64_t> authThrottled_{0};
  std::atomic<std::uint64_t> tlsHandshakes_{0};
  std::atomic<std::uint64_t> tlsHandshakeFailures_{0};
  std::mutex skippedMutex_;
  std::unordered_set<std::string> skipped_;
};

} // namespace zrt::appserver
