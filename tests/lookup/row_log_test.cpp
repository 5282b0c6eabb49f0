// The log of rows made on one thread for a list on another: its bytes, and
// the calls the list hears when it is replayed, piece by piece, against the
// calls it hears from the lookup itself.
#include <gtest/gtest.h>

#include <stdexcept>
#include <tuple>

#include "harvest.h"
#include "lookup/lookup_fixture.h"
#include "row_log.h"

namespace numora::test {
namespace {

std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[static_cast<unsigned char>(c) >> 4];
    out += digits[static_cast<unsigned char>(c) & 0xF];
  }
  return out;
}

// Every call a list hears, as text: a row's data marked "shared" when it is
// the shared text itself (the same place), as the list's store tells it.
class CallLog : public CResultList {
 public:
  int32_t AddEntry(std::string_view number, std::string_view name, std::string_view data) override {
    const bool shared = m_bSharing && data.data() == m_shared.data() && data.size() == m_shared.size();
    calls.push_back("A " + std::string(number) + "|" + std::string(name) + "|" + std::string(data) +
                    (shared ? "|shared" : ""));
    m_bRowInScope = true;
    return static_cast<int32_t>(calls.size());
  }
  bool UpdateEntry(std::string_view, std::string_view) override {
    calls.push_back("U");
    return false;
  }
  void BeginSharedData(std::string_view text) override {
    calls.push_back("B " + std::string(text));
    m_shared = text;
    m_bSharing = true;
    m_bRowInScope = false;
  }
  void EndSharedData() override {
    // A scope without rows leaves a list as it was: it is not logged, so it
    // is not counted here either.
    if (!m_bRowInScope && !calls.empty() && calls.back().starts_with("B ")) {
      calls.pop_back();
    } else {
      calls.push_back("E");
    }
    m_bSharing = false;
    m_shared = {};
  }

  std::vector<std::string> calls;

 private:
  std::string_view m_shared;
  bool m_bSharing = false;
  bool m_bRowInScope = false;
};

TEST(RowLogTest, RecordsAreTheirLengthThenTheirBytes) {
  std::string log;
  CRowLogRecorder recorder([](std::string_view) { ADD_FAILURE() << "no spill below the bound"; }, 1 << 20);
  const std::string line = "03,x";
  recorder.BeginSharedData(line);
  recorder.AddEntry(std::string_view(line).substr(0, 2), "T", line);
  recorder.AddEntry("", "U", "");
  recorder.EndSharedData();
  recorder.AddEntry("1", "N", "own");
  recorder.BeginSharedData("nothing found");
  recorder.EndSharedData();
  recorder.TakeLog(log);
  EXPECT_EQ(Hex(log),
            "05 42 30 33 2C 78 "                 // B "03,x"
            "07 41 02 30 33 01 54 3D "           // A "03" "T" shared
            "05 41 00 01 55 2D "                 // A "" "U" none
            "01 45 "                             // E, written before the next record
            "09 41 01 31 01 4E 2B 6F 77 6E");    // A "1" "N" "own"

  // A text of 200 bytes takes a length of two bytes; a scope whose rows are
  // not the shared text logs no text.
  const std::string name(200, 'n');
  recorder.BeginSharedData("03");
  recorder.AddEntry("", name, "");
  recorder.EndSharedData();
  recorder.TakeLog(log);
  EXPECT_EQ(Hex(log.substr(0, 5)), "CD 01 41 00 C8");
  EXPECT_EQ(log.size(), 2u + 1 + 1 + 2 + 200 + 1);
  EXPECT_EQ(log.back(), '-');

  // Classified where it is recorded: the kind, then the mail domain after
  // the name.
  Dictionaries dicts{kCarriers, kPairs};
  recorder.SetClassifyBy(&dicts.forward.m_Carrier);
  recorder.AddEntry("09012345678", "\x83\x68\x83\x52\x83\x82", "");  // ドコモ
  recorder.AddEntry("03", "x", "d");
  recorder.TakeLog(log);
  EXPECT_EQ(Hex(log),
            "23 4B 04 0B 30 39 30 31 32 33 34 35 36 37 38 "  // K mail "09012345678"
            "06 83 68 83 52 83 82 "                          // "ドコモ"
            "0C 64 6F 63 6F 6D 6F 2E 6E 65 2E 6A 70 2D "     // "docomo.ne.jp", no data
            "0A 4B 03 02 30 33 01 78 00 2B 64");              // K named "03" "x" "" "d"
}

TEST(RowLogTest, AHarvestChangesNoRow) {
  CRowLogRecorder recorder([](std::string_view) {}, 64);
  EXPECT_THROW(recorder.UpdateEntry("03", "04"), std::logic_error);
}

struct Lines {
  const char* what;
  CHarvestOptions options;
  std::vector<std::string> lines;  // UTF-8, unless `cp932`
  bool cp932 = false;

  std::vector<std::string> Text() const {
    std::vector<std::string> text;
    for (const std::string& line : lines) text.push_back(cp932 ? line : Sj(line));
    return text;
  }
};

std::vector<Lines> LineCases() {
  std::string many;
  for (int i = 0; i < 1000; ++i) many += (i % 3 == 0 ? "09991," : i % 3 == 1 ? "\"045\"," : "x,");
  return {
      {"plain", {}, {"0312345678,山田", "045,x,0999", "no number", "", "03-1234"}},
      {"continuation rows and quoted fields", {}, {"09991", "\"0312\",\" 045 \",\"\"", "x,\"09012345\""}},
      {"a line of many numbers", {}, {many, "03", many}},
      {"written numbers", CHarvestOptions{.normalize = true}, {"+81 3 1234 5678,x", "(045) 222-3333", "abc"}},
      {"bytes that are not text", {}, {std::string("045\0,\x81,03", 8), "\x82\x30" "03", "03\x81"}, true},
  };
}

// The calls a list hears from the lookup, and from the log of them given
// back in pieces of every size: the same, in the same order.
TEST(RowLogTest, TheReplayGivesTheListTheCallsOfTheLookup) {
  Dictionaries dicts{kCarriers, kPairs};
  for (const Lines& c : LineCases()) {
    const std::vector<std::string> lines = c.Text();
    CallLog direct;
    {
      CNumberLookup lookup(dicts.forward, dicts.reverse, &direct);
      CHarvester harvester(lookup, c.options);
      for (const std::string& line : lines) harvester.HarvestLine(line);
    }
    ASSERT_FALSE(direct.calls.empty()) << c.what;
    for (const std::size_t most : {std::size_t{1}, std::size_t{100}, std::size_t{1} << 20}) {
      std::string log;
      {
        CRowLogRecorder recorder([&](std::string_view bytes) { log.append(bytes); }, most);
        CNumberLookup lookup(dicts.forward, dicts.reverse, &recorder);
        CHarvester harvester(lookup, c.options);
        for (const std::string& line : lines) harvester.HarvestLine(line);
        std::string rest;
        recorder.TakeLog(rest);
        log += rest;
      }
      for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{64},
                                      log.size()}) {
        CallLog replayed;
        {
          CRowLogReplay replay(replayed);
          for (std::size_t from = 0; from < log.size(); from += piece) {
            const std::string copy = log.substr(from, piece);  // each piece gone once replayed
            std::size_t at = 0;
            while (at < copy.size()) replay.Replay(copy, at, 5);
          }
          replay.Finish();
        }
        EXPECT_EQ(replayed.calls, direct.calls) << c.what << ", spilled at " << most << ", pieces of " << piece;
      }
    }
  }
}

// Into the window's own list: the same rows, their data stored as often as
// the lookup stores it (once per line), whether the rows were classified
// where they were recorded (by the list's own carrier table, or by another
// one, which the list does not take) or by the list.
TEST(RowLogTest, TheReplayedListHoldsTheSameRowsInTheSameRoom) {
  Dictionaries dicts{kCarriers, kPairs};
  // Another table, whose carriers have no mail domain: rows classified by it
  // would lack the list's mail links.
  Dictionaries other{"D,ドコモ,携帯電話,\nAU,au,携帯電話,\nPH,ピッチ,PHS,\n", kPairs};
  enum class ClassifiedBy { kList, kSameTable, kOtherTable };
  for (const ClassifiedBy by : {ClassifiedBy::kList, ClassifiedBy::kSameTable, ClassifiedBy::kOtherTable}) {
    const CCarrier* table = by == ClassifiedBy::kList        ? nullptr
                            : by == ClassifiedBy::kSameTable ? &dicts.forward.m_Carrier
                                                             : &other.forward.m_Carrier;
    for (const Lines& c : LineCases()) {
      SCOPED_TRACE(::testing::Message() << c.what << ", classified by " << static_cast<int>(by));
      CNumoraDoc direct(&dicts.forward.m_Carrier);
      CNumoraDoc replayed(&dicts.forward.m_Carrier);
      std::string log;
      {
        CNumberLookup lookup(dicts.forward, dicts.reverse, &direct);
        CHarvester harvester(lookup, c.options);
        CRowLogRecorder recorder([&](std::string_view bytes) { log.append(bytes); }, 256);
        recorder.SetClassifyBy(table);
        CNumberLookup recording(dicts.forward, dicts.reverse, &recorder);
        CHarvester recordingHarvester(recording, c.options);
        for (const std::string& text : c.Text()) {
          harvester.HarvestLine(text);
          recordingHarvester.HarvestLine(text);
        }
        std::string rest;
        recorder.TakeLog(rest);
        log += rest;
      }
      CRowLogReplay replay(replayed, table);
      std::size_t at = 0;
      while (at < log.size()) replay.Replay(log, at, 1000);
      replay.Finish();
      EXPECT_TRUE(Entries(replayed) == Entries(direct));
      EXPECT_EQ(Rows(replayed), Rows(direct));
      const CEntryStore::Mark a = direct.MarkRows();
      const CEntryStore::Mark b = replayed.MarkRows();
      EXPECT_EQ(std::tie(a.rows, a.blocks, a.used, a.labels), std::tie(b.rows, b.blocks, b.used, b.labels));
    }
  }
}

// A log that ends part-way (the harvest failed): the record cut short is
// dropped and the scope left open is ended, also when the list throws.
TEST(RowLogTest, ALogCutShortLeavesNoScopeOpen) {
  std::string log;
  CRowLogRecorder recorder([](std::string_view) {}, 1 << 20);
  const std::string line = "045,0312";
  recorder.BeginSharedData(line);
  recorder.AddEntry("045", "a", line);
  recorder.AddEntry("0312", "b", line);
  recorder.TakeLog(log);
  CallLog list;
  {
    CRowLogReplay replay(list);
    std::size_t at = 0;
    replay.Replay(std::string_view(log).substr(0, log.size() - 1), at, 100);
    replay.Finish();
  }
  EXPECT_EQ(list.calls, (std::vector<std::string>{"B 045,0312", "A 045|a|045,0312|shared", "E"}));

  class Refusing : public CResultList {
   public:
    int32_t AddEntry(std::string_view, std::string_view, std::string_view) override { throw std::bad_alloc(); }
    bool UpdateEntry(std::string_view, std::string_view) override { return false; }
    void BeginSharedData(std::string_view) override { ++begun; }
    void EndSharedData() override { ++ended; }
    int begun = 0;
    int ended = 0;
  } refusing;
  {
    CRowLogReplay replay(refusing);
    std::size_t at = 0;
    EXPECT_THROW(replay.Replay(log, at, 100), std::bad_alloc);
  }
  EXPECT_EQ(refusing.begun, 1);
  EXPECT_EQ(refusing.ended, 1);
}

}  // namespace
}  // namespace numora::test
