#include "changed_values.h"

#include <set>
#include <string_view>

#include "cli_common.h"
#include "cp932.h"
#include "messages.h"
#include "text_lines.h"

namespace numora::cli {

namespace {

std::set<std::string> ChangedValues(const CTelDataBase* db) {
  std::set<std::string> changed;
  if (db == nullptr) return changed;
  db->m_Map.ForEachInInsertionOrder([&](std::string_view, const CTelItem& item) {
    for (std::string_view value : item.m_Values) {
      if (!cp932::ReverseCharsRoundTrips(value)) changed.emplace(value);
    }
  });
  return changed;
}

std::string HexBytes(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[static_cast<unsigned char>(c) >> 4];
    out += digits[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

bool HoldsAny(std::string_view line, const std::set<std::string>& values) {
  for (const std::string& value : values) {
    if (line.find(value) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

void BuildNoticePrinter::ShowMessage(std::string_view cp932Text) {
  if (cp932Text == messages::kMsgBuildForward) m_bForwardBuilt = true;
  if (cp932Text == messages::kMsgBuildReverse) m_bReverseBuilt = true;
  MessagePrinter::ShowMessage(cp932Text);
}

int WarnAboutChangedValues(const std::string& dir, const CTelDataBase* forward, const CTelDataBase* reverse,
                           std::FILE* err) {
  const std::set<std::string> changedForward = ChangedValues(forward);
  const std::set<std::string> changedReverse = ChangedValues(reverse);
  if (changedForward.empty() && changedReverse.empty()) return 0;

  int warnings = 0;
  for (const char* source : {"ntt.txt", "mobile.txt"}) {
    const CTextLines lines(InDir(dir, source));
    for (int32_t i = 0; i < lines.GetCount(); ++i) {
      const std::string& line = lines.GetLine(i);
      // A value is a piece of its line, so most lines are passed over here.
      if (!HoldsAny(line, changedForward) && !HoldsAny(line, changedReverse)) continue;
      // Which of the line's texts are values, and of which dictionary, the
      // import decides, as it did for the whole file.
      CTextLines one;
      one.AddLine(line);
      const struct {
        bool reverse;
        bool wanted;
        const char* file;
      } orientations[] = {{false, !changedForward.empty(), kForwardFileName},
                          {true, !changedReverse.empty(), kReverseFileName}};
      for (const auto& o : orientations) {
        if (!o.wanted) continue;
        CTelDataBase db;
        db.ImportLines(one, o.reverse);
        db.m_Map.ForEachInBucketOrder([&](std::string_view, const CTelItem& item) {
          for (std::string_view value : item.m_Values) {
            if (cp932::ReverseCharsRoundTrips(value)) continue;
            const char* where = value.find('\0') == std::string_view::npos ? "ends in a lone lead byte"
                                                                              : "has a lone lead byte before its zero byte";
            std::fprintf(err, "numora-cli: warning: %s line %d: the value %s %s; %s gives it back as %s\n", source,
                         i + 1, HexBytes(value).c_str(), where, o.file,
                         HexBytes(cp932::ReverseChars(cp932::ReverseChars(value))).c_str());
            ++warnings;
          }
        });
      }
    }
  }
  return warnings;
}

}  // namespace numora::cli
