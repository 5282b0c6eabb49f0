// Bodies of the data classes in the dictionary files. Written with the archive
// stream; until then a dictionary can only be built from text.
#include "carrier.h"
#include "tel_database.h"
#include "tel_item.h"

namespace numora {

const CRuntimeClass CTelItem::classCTelItem{"CTelItem", kDataSchema,
                                            [] { return std::unique_ptr<CObject>(new CTelItem); }};

void CCarrierItem::Exchange(CArchive&) {}
void CCarrier::Exchange(CArchive&) {}
void CTelItem::Exchange(CArchive&) {}
void CTelDataBase::Exchange(CArchive&) {}

}  // namespace numora
