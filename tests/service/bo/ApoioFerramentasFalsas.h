#pragma once
// What the backup step tests share: counting the activity rows of one action.
// Each test file that includes it gets its own copy (anonymous namespace).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "foundation/Criptografia.h"
#include "foundation/Definicoes.h"
#include "foundation/Funcoes.h"
#include "foundation/WindowsRegistry.h"
#include "service/bo/ApoioProcessos.h"
#include "service/bo/ProcessosBO.h"
#include "support/CapturaLog.h"
#include "support/ProgramasDeTeste.h"
#include "support/VariavelAmbiente.h"

namespace tv::teste {
namespace {

namespace fs = std::filesystem;

int Contagem(const std::vector<AtividadeLida>& pAtividades, const std::string& pAcao) {
    return static_cast<int>(std::count_if(pAtividades.begin(), pAtividades.end(),
                                          [&](const AtividadeLida& a) { return a.Acao == pAcao; }));
}

}  // namespace
}  // namespace tv::teste
