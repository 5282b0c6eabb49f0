#include "result_entry.h"

namespace numora {

int32_t ClassifyResultEntry(CResultEntry& entry, const CCarrier* forwardCarrier) {
  entry.m_strMailDomain = forwardCarrier ? forwardCarrier->GetMailDomainByName(entry.m_strName) : std::string();

  const std::string& number = entry.m_strNumber;
  if (number.starts_with("090")) entry.m_nKind = kind090;
  if (number.starts_with("070")) entry.m_nKind = kind070;

  if (entry.m_nKind == kind090 || entry.m_nKind == kind070) {
    if (number.size() == 11 && !entry.m_strMailDomain.empty()) entry.m_nKind = kindMail;
  } else if (!number.empty() && !entry.m_strName.empty()) {
    entry.m_nKind = kindNamed;
  }
  return entry.m_nKind;
}

}  // namespace numora
