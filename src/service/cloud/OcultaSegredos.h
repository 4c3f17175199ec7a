#pragma once
// Blanks the secrets of a JSON text before it goes into a log line: the
// string or number value of every member named (in any letter case) senhaCripto,
// senhaUpload, password, access_token, refresh_token or client_secret becomes
// "". The name is read as JSON reads it, escapes included
// ("senha\u0043ripto" is senhaCripto). The rest of the text is kept byte for byte, so the line still shows what
// was sent or received; a text that is not JSON, or is cut short, is scanned
// the same way.
//
// State-free; any thread may call it.
#include <string>

namespace tv::cloud {

std::string OcultaSegredosJson(const std::string& pTexto);

}  // namespace tv::cloud
