/*
 * Holds the process-wide provider pointers in plain globals that the setters overwrite, with a
 * counter that lets users of the resource provider notice a change.
 */
#include "platform/provider_slots.h"

namespace dp {
namespace {

NetProvider* g_netProvider = nullptr;
ResourceProvider* g_resourceProvider = nullptr;
CryptoProvider* g_cryptoProvider = nullptr;
uint32_t g_resourceGeneration = 0;

}  // namespace

void setNetProvider(NetProvider* provider) { g_netProvider = provider; }
NetProvider* getNetProvider() { return g_netProvider; }
void setResourceProvider(ResourceProvider* provider) {
  g_resourceProvider = provider;
  // Counts even when the same pointer is set again, so doing that also outdates remembered
  // results.
  ++g_resourceGeneration;
}
ResourceProvider* getResourceProvider() { return g_resourceProvider; }
uint32_t resourceProviderGeneration() { return g_resourceGeneration; }
void setCryptoProvider(CryptoProvider* provider) { g_cryptoProvider = provider; }
CryptoProvider* getCryptoProvider() { return g_cryptoProvider; }

}  // namespace dp
