#pragma once
// What the archive cipher tests share: the key type and the FIPS-197 test key.
// Each test file that includes it gets its own copy (anonymous namespace).
#include "service/bo/CifraArquivoBackup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Definicoes.h"
#include "foundation/WindowsRegistry.h"
#include "platform/Excecao.h"
#include "platform/Texto.h"
#include "support/ArquivosDeTeste.h"
#include "support/ExecutaPrograma.h"
#include "support/LimiteTamanhoArquivo.h"
#include "support/PastaTemporaria.h"
#include "support/RegistroTeste.h"

namespace tv {
namespace {

using teste::EscreveArquivo;
using teste::LeArquivo;
using Chave = TCifraArquivoBackup::TChave;

constexpr Chave ChaveFips = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                             0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};

}  // namespace
}  // namespace tv
