#pragma once

namespace dp {

class String;

// The number by which an interface object says which interface it is used
// as. Ids are only compared; an object implementing two interfaces answers
// each interface's own id through that interface.
enum InterfaceId : int {
  kInterfaceRoot = 2,  // objects used only through dp::Interface
  kInterfaceCallback = 3,
  kInterfaceTimerClient = 4,
  kInterfaceOperationListener = 5,
  kInterfaceLibraryListener = 6,
  kInterfaceStringList = 7,
  kInterfaceErrorList = 8,
  kInterfaceCryptoProvider = 9,
  kInterfaceDigest = 10,
  kInterfaceKey = 11,
  kInterfaceStreamDecryptor = 13,
  kInterfaceBlockCipher = 14,
  kInterfaceStream = 16,
  kInterfaceStreamClient = 17,
  kInterfacePartition = 18,
  kInterfaceDeviceProvider = 19,
  kInterfaceDevice = 20,
  kInterfaceDeviceListener = 21,
  kInterfaceDocumentProvider = 30,
  kInterfaceMetadataItem = 31,
  kInterfaceDocument = 32,
  kInterfaceRenderer = 33,
  kInterfaceTOCItem = 34,
  kInterfaceLocation = 35,
  kInterfaceRangeInfo = 36,
  kInterfaceContentIterator = 37,
  kInterfaceDocumentClient = 38,
  kInterfaceRendererClient = 39,
  kInterfaceSurface = 40,
  // 41 to 46: embedded-object processing interfaces.
  kInterfaceContentRecord = 47,
  kInterfaceContentTag = 48,
  kInterfaceLibrary = 50,
  kInterfaceResourceProvider = 51,
  kInterfaceNetProvider = 52,
  kInterfaceTimerProvider = 53,
  kInterfaceTimer = 54,
  kInterfaceTimerClientEx = 55,  // dp::TimerClient
};

// The root of every platform interface. Reference-counted interfaces add
// addRef and release as their first own operations (the count starts at 0,
// the creator takes the first reference, release deletes at 0); objects with
// one owner are deleted through the virtual destructor or a release of their
// own. Operations never throw across an interface: failures answer null, 0
// or false and problems travel as error strings.
class Interface {
 public:
  virtual ~Interface() = default;
  // The id of the interface the object is used as.
  [[nodiscard]] virtual int interfaceId() const = 0;
  // An extra view of the same object that answers the name, or null (the
  // default, also for an empty or unknown name).
  [[nodiscard]] virtual void* getOptionalInterface(const char* /*name*/) { return nullptr; }
};

// Problems travel as error strings: a severity letter ("F" fatal, "E" error,
// "W" warning), "_", the area and name in capitals joined by "_", then a
// blank and context words, for example "E_IO_READ". True for a string that
// marks its operation as failed (it begins with "E_" or "F_"); warnings and
// the null string do not.
[[nodiscard]] bool isFailureError(const String& error);

}  // namespace dp
