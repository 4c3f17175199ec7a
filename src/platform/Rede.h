#pragma once
// Network facts of this machine and the process-wide libcurl start.
// Thread-safe.

namespace tv {

// True when a network interface other than the loopback is up and holds an
// IPv4 or IPv6 address: the machine has a configured network connection
// (which says nothing about reaching the Internet).
bool RedeConfigurada();

// Runs curl_global_init once per process; every user of libcurl calls it
// before its first handle. Cheap after the first call.
void IniciaCurl();

}  // namespace tv
