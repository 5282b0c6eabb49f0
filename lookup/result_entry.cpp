/*
 * Derives a row's kind and mail domain from its number, its name and the kind passed in, with the
 * entry form writing the text form's answer back into its entry.
 */
#include "result_entry.h"

namespace numora {

CEntryClass ClassifyEntryTexts(std::string_view number, std::string_view name, int32_t kind,
                               const CCarrier* forwardCarrier) {
  CEntryClass result;
  if (forwardCarrier != nullptr) result.m_strMailDomain = forwardCarrier->GetMailDomainByName(name);

  if (number.starts_with("090")) kind = kind090;
  if (number.starts_with("070")) kind = kind070;

  // With a carrier that has a mail domain, 09012345678 becomes kindMail, while the shorter 0901234
  // stays kind090.
  if (kind == kind090 || kind == kind070) {
    if (number.size() == 11 && !result.m_strMailDomain.empty()) kind = kindMail;
  } else if (!number.empty() && !name.empty()) {
    kind = kindNamed;
  }
  result.m_nKind = kind;
  return result;
}

int32_t ClassifyResultEntry(CResultEntry& entry, const CCarrier* forwardCarrier) {
  const CEntryClass result = ClassifyEntryTexts(entry.m_strNumber, entry.m_strName, entry.m_nKind, forwardCarrier);
  entry.m_strMailDomain.assign(result.m_strMailDomain);
  entry.m_nKind = result.m_nKind;
  return entry.m_nKind;
}

}  // namespace numora
