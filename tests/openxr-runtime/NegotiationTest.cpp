// The runtime library opened the way the loader opens it, and asked to
// negotiate with right and wrong descriptions of the loader.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "simhmd/openxr/LoaderInterface.h"

namespace {

using simhmd::openxr::LoaderInfo;
using simhmd::openxr::RuntimeRequest;

// A loader description with nothing wrong in it: interface versions 1 to 1, API versions 1.0.0 to
// 1.0.20. It returns by value, so a test can change its copy freely.
LoaderInfo GoodLoader() {
  return LoaderInfo{simhmd::openxr::kLoaderStructLoaderInfo,
                    simhmd::openxr::kLoaderInfoVersion,
                    sizeof(LoaderInfo),
                    1,
                    1,
                    XR_MAKE_VERSION(1, 0, 0),
                    XR_MAKE_VERSION(1, 0, 20)};
}
// The last three fields are the runtime's answer. They start as 0, 0 and null, so a non-zero value
// after a successful call must have been written by the runtime.
RuntimeRequest GoodRequest() {
  return RuntimeRequest{simhmd::openxr::kLoaderStructRuntimeRequest,
                        simhmd::openxr::kRuntimeRequestVersion,
                        sizeof(RuntimeRequest),
                        0,
                        0,
                        nullptr};
}

TEST(Negotiation, AnswersTheLoaderAndRefusesWhatItCannotBe) {
  void* library = dlopen(VELL_OPENXR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  // RTLD_LOCAL keeps the library's symbols out of the global scope, so the entry point has to be
  // looked up on this handle.
  auto negotiate = reinterpret_cast<simhmd::openxr::NegotiateLoaderRuntimeInterface>(
      dlsym(library, "xrNegotiateLoaderRuntimeInterface"));
  ASSERT_NE(negotiate, nullptr);

  LoaderInfo loader = GoodLoader();
  RuntimeRequest request = GoodRequest();
  ASSERT_EQ(negotiate(&loader, &request), XR_SUCCESS);
  EXPECT_EQ(request.runtimeInterfaceVersion, 1u);
  EXPECT_EQ(request.runtimeApiVersion, XR_MAKE_VERSION(1, 0, 20));
  EXPECT_NE(request.getInstanceProcAddr, nullptr);
  // An older loader gets the older patch level, never a newer one.
  loader.maxApiVersion = XR_MAKE_VERSION(1, 0, 9);
  // The request still holds 1.0.20 from the first call, so this one must overwrite the answer.
  ASSERT_EQ(negotiate(&loader, &request), XR_SUCCESS);
  EXPECT_EQ(request.runtimeApiVersion, XR_MAKE_VERSION(1, 0, 9));

  struct Wrong {
    const char* what;
    void (*spoil)(LoaderInfo*, RuntimeRequest*);
  };
  // Each entry spoils one aspect of an otherwise good pair, so a refusal can be put down to that
  // aspect alone.
  const Wrong wrong[] = {
      {"loader info of another type",
       [](LoaderInfo* l, RuntimeRequest*) { l->structType = simhmd::openxr::kLoaderStructApiLayerRequest; }},
      {"loader info of another size", [](LoaderInfo* l, RuntimeRequest*) { l->structSize -= 8; }},
      {"request of another version", [](LoaderInfo*, RuntimeRequest* r) { r->structVersion = 2; }},
      {"request of another size", [](LoaderInfo*, RuntimeRequest* r) { r->structSize += 8; }},
      {"interface versions above ours",
       [](LoaderInfo* l, RuntimeRequest*) { l->minInterfaceVersion = l->maxInterfaceVersion = 2; }},
      {"loader for API 2 only",
       [](LoaderInfo* l, RuntimeRequest*) {
         l->minApiVersion = XR_MAKE_VERSION(2, 0, 0);
         l->maxApiVersion = XR_MAKE_VERSION(2, 0, 0);
       }},
  };
  for (const Wrong& w : wrong) {
    // Fresh copies per case keep one spoiled field from leaking into the next.
    LoaderInfo l = GoodLoader();
    RuntimeRequest r = GoodRequest();
    w.spoil(&l, &r);
    EXPECT_EQ(negotiate(&l, &r), XR_ERROR_INITIALIZATION_FAILED) << w.what;
  }
  // The request is still well formed here; the null loader info is the reason for the refusal.
  EXPECT_EQ(negotiate(nullptr, &request), XR_ERROR_INITIALIZATION_FAILED);
  dlclose(library);
}

}  // namespace
