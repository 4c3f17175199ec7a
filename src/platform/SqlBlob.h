#pragma once
// BLOB contents streamed in segments (internal to the SQL layer). The bytes
// are passed as they are; character-set conversion is the caller's.
#include <string>
#include <string_view>

#include "platform/FirebirdCliente.h"

namespace tv::fb {

// Creates a BLOB in the transaction and returns its id.
ISC_QUAD EscreveBlob(Firebird::IAttachment* pAnexo, Firebird::ITransaction* pTransacao, std::string_view pBytes);

std::string LeBlob(Firebird::IAttachment* pAnexo, Firebird::ITransaction* pTransacao, ISC_QUAD pId);

}  // namespace tv::fb
