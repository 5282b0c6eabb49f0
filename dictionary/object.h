// The root of the serializable data classes and their run-time class records.
//
// Each data class that goes into a dictionary file names its class and schema
// number through a CRuntimeClass, and reads or writes its body through the
// virtual Exchange. Only the value list's class record ever reaches a file.
#pragma once

#include <memory>

namespace numora {

class CArchive;
class CObject;

// Schema number of every data class of the dictionary files.
inline constexpr int kDataSchema = 120;

struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nSchema;
  // Makes an empty object of the class; null for classes that a file cannot
  // create by name.
  std::unique_ptr<CObject> (*m_pfnCreateObject)();
};

class CObject {
 public:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject(CObject&&) = default;
  CObject& operator=(const CObject&) = default;
  CObject& operator=(CObject&&) = default;

  // Null for objects that have no class record of their own.
  virtual const CRuntimeClass* GetRuntimeClass() const { return nullptr; }
  virtual ~CObject() = default;
  // Writes the object's body to a storing archive or reads it from a loading one.
  virtual void Exchange(CArchive&) {}
};

}  // namespace numora
