// The library as an in-process server: registration in the per-user store,
// the class object and the unload count.
#include "tests/video_renderer/PavexHost.h"

using namespace pavextest;

namespace {

// Both keys are opened under HKEY_CURRENT_USER by readValue; the server key is a subkey of the
// class key, so the class key is written first and can outlive a failed server step.
const char16_t kClassKey[] = u"Software\\Classes\\CLSID\\{5FA9A497-5E52-4793-956E-9303DA164C67}";
const char16_t kServerKey[] = u"Software\\Classes\\CLSID\\{5FA9A497-5E52-4793-956E-9303DA164C67}\\InProcServer32";

// A value's type and bytes, or type 0 when it cannot be read.
struct RegValue {
  DWORD type = 0;
  std::vector<BYTE> bytes;
  // Reads the bytes as UTF-16 units and keeps the terminating zero, so results are compared
  // against withTerminator; 38 bytes give 19 units, and an odd trailing byte is dropped by the
  // division.
  std::u16string text() const {
    return bytes.size() >= 2 ? std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2)
                             : std::u16string();
  }
};

// A null name reads the key's default value; if the key cannot be opened, the result keeps type 0
// and no bytes.
RegValue readValue(const char16_t* key, const char16_t* name) {
  RegValue v;
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return v;
  DWORD bytes = 0;
  // The first query passes no buffer and only learns the value's size, so the second query can
  // read into a buffer of exactly that size.
  if (RegQueryValueExW(k, name, nullptr, &v.type, nullptr, &bytes) == ERROR_SUCCESS) {
    v.bytes.resize(bytes);
    RegQueryValueExW(k, name, nullptr, &v.type, v.bytes.data(), &bytes);
  }
  RegCloseKey(k);
  return v;
}

// A UTF-16 string with its terminating zero, as a REG_SZ value holds it.
std::u16string withTerminator(const std::u16string& s) { return s + char16_t(0); }

// Each test gets its own registry and library; members are built in declaration order, so the
// registry exists before the library and is torn down after it.
class ServerTest : public ::testing::Test {
 protected:
  TempRegistry registry;
  Library lib;
};

TEST_F(ServerTest, RegistrationWritesThreePerUserValuesAndUnregistrationRestoresTheStore) {
  ASSERT_TRUE(lib.ok());
  // A user's store already holds other classes; it must read the same afterwards.
  HKEY other = nullptr;
  // The snapshot is taken after this unrelated class is added, so unregistration must remove only
  // the renderer's keys and leave this one as it was.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Classes\\CLSID\\{00000000-1111-2222-3333-444444444444}", 0,
                            nullptr, 0, KEY_SET_VALUE, nullptr, &other, nullptr),
            ERROR_SUCCESS);
  const char16_t otherName[] = u"Some other filter";
  // sizeof covers the terminator: 17 characters plus the zero give 18 units, or 36 bytes.
  ASSERT_EQ(RegSetValueExW(other, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(otherName), sizeof otherName),
            ERROR_SUCCESS);
  RegCloseKey(other);
  const std::string before = registry.text();

  ASSERT_EQ(lib.registerServer(), S_OK);
  const RegValue name = readValue(kClassKey, nullptr);
  EXPECT_EQ(name.type, REG_SZ);
  EXPECT_EQ(name.bytes.size(), 38u) << "18 characters and the terminator, two bytes each";
  EXPECT_EQ(name.text(), withTerminator(u"PavexVideoRenderer"));
  const RegValue path = readValue(kServerKey, nullptr);
  EXPECT_EQ(path.type, REG_SZ);
  EXPECT_EQ(path.text(), withTerminator(com::widen(libraryRealPath())));
  const RegValue model = readValue(kServerKey, u"ThreadingModel");
  EXPECT_EQ(model.type, REG_SZ);
  // "Both" is 4 characters plus the terminator, at two bytes each: 10.
  EXPECT_EQ(model.bytes.size(), 10u);
  EXPECT_EQ(model.text(), withTerminator(u"Both"));

  // Registering again rewrites the same values.
  ASSERT_EQ(lib.registerServer(), S_OK);
  // A second registration must give byte-identical values, not duplicates or appended data.
  EXPECT_EQ(readValue(kServerKey, u"ThreadingModel").bytes, model.bytes);

  EXPECT_EQ(lib.unregisterServer(), S_OK);
  // Comparing the whole store text shows that unregistration removes every key it wrote and
  // nothing else.
  EXPECT_EQ(registry.text(), before);
  EXPECT_EQ(lib.unregisterServer(), S_OK) << "nothing left to remove is not an error";
  EXPECT_EQ(registry.text(), before);
}

TEST_F(ServerTest, UnregisteringFromAnEmptyStoreSucceedsAndWritesNothing) {
  ASSERT_TRUE(lib.ok());
  EXPECT_EQ(lib.unregisterServer(), S_OK);
  EXPECT_FALSE(registry.exists());
}

TEST_F(ServerTest, AFailedStepReportsItsMessageAndKeepsWhatWasWritten) {
  ASSERT_TRUE(lib.ok());
  // The server key exists and refuses to be opened for setting values (its access list).
  registry.write(
      "[Software\\Classes\\CLSID\\{5FA9A497-5E52-4793-956E-9303DA164C67}\\InProcServer32]\n"
      "deny=2\n");
  // Stderr is captured around the call so the failure message can be checked.
  testing::internal::CaptureStderr();
  const HRESULT hr = lib.registerServer();
  const std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_EQ(hr, HRESULT(0x80070005u)) << "ERROR_ACCESS_DENIED as an HRESULT";
  EXPECT_NE(messages.find("Error: InProcServer32 key creation failed!"), std::string::npos) << messages;
  // The class key step ran before the failing one and is not rolled back, while the server key's
  // default value stays unreadable (type 0).
  EXPECT_EQ(readValue(kClassKey, nullptr).text(), withTerminator(u"PavexVideoRenderer"));
  EXPECT_EQ(readValue(kServerKey, nullptr).type, 0u);
}

TEST_F(ServerTest, AStoreThatDoesNotReadIsReportedAndLeftAlone) {
  ASSERT_TRUE(lib.ok());
  // The numbers past 32 bits used to be cut to them: a mask of 0, a type of 4.
  for (const char* line : {"not a value line", "deny=100000000", "@=4294967300:00", "@=-4294967292:00"}) {
    SCOPED_TRACE(line);
    const std::string store = std::string("[Software]\n") + line + "\n";
    registry.write(store);
    testing::internal::CaptureStderr();
    const HRESULT hr = lib.registerServer();
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_BADDB));
    EXPECT_NE(messages.find("line 2"), std::string::npos) << messages;
    EXPECT_NE(messages.find("CLSID key creation failed!"), std::string::npos) << messages;
    EXPECT_EQ(registry.text(), store);
  }
}

TEST_F(ServerTest, ClassObjectAndUnloadCount) {
  ASSERT_TRUE(lib.ok());
  // A sentinel value shows that an unknown class leaves the out pointer as it was.
  void* untouched = reinterpret_cast<void*>(uintptr_t(0x1234));
  const CLSID otherClass = {0x12345678, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
  EXPECT_EQ(lib.getClassObject(otherClass, IID_IClassFactory, &untouched), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(untouched, reinterpret_cast<void*>(uintptr_t(0x1234)));
  // A null out pointer is refused before any object is made.
  EXPECT_EQ(lib.getClassObject(CLSID_PavexVideoRenderer, IID_IClassFactory, nullptr), E_POINTER);
  void* none = &untouched;
  // An interface the class object does not offer sets the out pointer to null.
  EXPECT_EQ(lib.getClassObject(CLSID_PavexVideoRenderer, IID_IBaseFilter, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  // A factory created for the failed request is released again, so nothing holds the library.
  EXPECT_EQ(lib.canUnloadNow(), S_OK) << "a factory no one took is gone";

  IClassFactory* factory = nullptr;
  ASSERT_EQ(lib.getClassObject(CLSID_PavexVideoRenderer, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  // The caller holds the only reference, and that reference alone keeps the library loaded.
  EXPECT_EQ(refCount(factory), 1u);
  EXPECT_EQ(lib.canUnloadNow(), S_FALSE);

  IUnknown* outer = factory;
  IBaseFilter* filter = nullptr;
  // Passing any outer unknown is refused, because the filter cannot be aggregated.
  EXPECT_EQ(factory->CreateInstance(outer, IID_IBaseFilter, reinterpret_cast<void**>(&filter)), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, reinterpret_cast<void**>(&filter)), E_NOINTERFACE);
  EXPECT_EQ(filter, nullptr);
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)), S_OK);
  CLSID clsid{};
  EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_PavexVideoRenderer);

  // Every face of the filter answers with the filter's own IUnknown.
  IPavexVideoRenderer10* d3d10 = nullptr;
  ASSERT_EQ(filter->QueryInterface(IID_IPavexVideoRenderer10, reinterpret_cast<void**>(&d3d10)), S_OK);
  IUnknown *viaFilter = nullptr, *viaFace = nullptr;
  filter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&viaFilter));
  d3d10->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&viaFace));
  EXPECT_EQ(viaFilter, viaFace);
  // Four references: filter, d3d10, viaFilter and viaFace; they are released one by one below.
  EXPECT_EQ(refCount(filter), 4u);
  viaFilter->Release();
  viaFace->Release();
  d3d10->Release();

  // The lock holds the library after both the factory and the filter are released, until a later
  // factory unlocks it.
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  factory->Release();
  filter->Release();
  EXPECT_EQ(lib.canUnloadNow(), S_FALSE) << "the server lock keeps the library";
  // Any factory of the class can undo the lock, even one fetched through IID_IUnknown.
  ASSERT_EQ(lib.getClassObject(CLSID_PavexVideoRenderer, IID_IUnknown, reinterpret_cast<void**>(&factory)), S_OK);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  factory->Release();
  EXPECT_EQ(lib.canUnloadNow(), S_OK);
}

// Six threads each run 200 rounds: odd rounds create through their own factory, even rounds
// through the shared one, and every AddRef and lock is paired with a release.
TEST_F(ServerTest, FactoriesAndFiltersComeAndGoOnManyThreads) {
  ASSERT_TRUE(lib.ok());
  IClassFactory* shared = nullptr;
  ASSERT_EQ(lib.getClassObject(CLSID_PavexVideoRenderer, IID_IClassFactory, reinterpret_cast<void**>(&shared)), S_OK);
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        IClassFactory* own = nullptr;
        lib.getClassObject(CLSID_PavexVideoRenderer, IID_IClassFactory, reinterpret_cast<void**>(&own));
        IBaseFilter* filter = nullptr;
        (i % 2 ? own : shared)->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
        shared->AddRef();
        shared->LockServer(TRUE);
        if (filter) filter->Release();
        shared->LockServer(FALSE);
        shared->Release();
        if (own) own->Release();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(refCount(shared), 1u);
  shared->Release();
  EXPECT_EQ(lib.canUnloadNow(), S_OK);
}

TEST_F(ServerTest, CreatingByClassIdentifierLoadsTheRegisteredLibrary) {
  ASSERT_TRUE(lib.ok());
  IBaseFilter* filter = nullptr;
  // Before registration, COM cannot find the class in the store.
  EXPECT_EQ(CoCreateInstance(CLSID_PavexVideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             reinterpret_cast<void**>(&filter)),
            REGDB_E_CLASSNOTREG);
  ASSERT_EQ(lib.registerServer(), S_OK);
  ASSERT_EQ(CoCreateInstance(CLSID_PavexVideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             reinterpret_cast<void**>(&filter)),
            S_OK);
  // The filter made through COM holds the library until it is released and COM frees unused
  // libraries.
  EXPECT_EQ(lib.canUnloadNow(), S_FALSE);
  filter->Release();
  CoFreeUnusedLibraries();
  EXPECT_EQ(lib.canUnloadNow(), S_OK);
  // Unregistering last leaves no class entry behind for later tests.
  EXPECT_EQ(lib.unregisterServer(), S_OK);
}

}  // namespace
