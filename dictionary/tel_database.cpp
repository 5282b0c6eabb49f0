#include "tel_database.h"

#include "comma_line.h"
#include "text_lines.h"

namespace numora {

const CRuntimeClass CTelDataBase::classCTelDataBase{"CTelDataBase", kDataSchema, nullptr};

void CTelDataBase::ImportLines(const CTextLines& lines, bool reverse) {
  CCommaLine comma;
  m_Map.Reserve(m_Map.GetCount() + lines.m_Lines.size());
  for (const std::string& line : lines.m_Lines) {
    comma.SetLine(line);
    if (comma.GetFieldCount() <= 1) continue;
    const std::string first = comma.GetField(0);
    const std::string second = comma.GetField(1);
    if (reverse) {
      m_Map.AddValue(second, first);
    } else {
      m_Map.AddValue(first, second);
    }
  }
}

int32_t CTelDataBase::ImportText(const std::string& fileName, bool reverse) {
  const CTextLines lines(fileName);
  ImportLines(lines, reverse);
  return lines.GetCount();
}

}  // namespace numora
