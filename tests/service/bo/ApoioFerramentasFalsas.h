#pragma once
// What the backup step tests share: counting the activity rows of one action,
// and the steps' ground with the fake gbak and gfix recording their runs.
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
#include "support/PastaTemporaria.h"
#include "support/ProgramasDeTeste.h"
#include "support/VariavelAmbiente.h"

namespace tv::teste {
namespace {

namespace fs = std::filesystem;

inline int Contagem(const std::vector<AtividadeLida>& pAtividades, const std::string& pAcao) {
    return static_cast<int>(std::count_if(pAtividades.begin(), pAtividades.end(),
                                          [&](const AtividadeLida& a) { return a.Acao == pAcao; }));
}

// The steps' ground with the gbak path at the fake gbak (the fake gfix
// beside it), each recording its runs in a file of its own.
class PassosFerramentasFalsas : public PassosBackup {
protected:
    PassosFerramentasFalsas() { UsaGbakFalso(); }

    PastaTemporaria pastaRegistro;
    const std::string registroGbak = pastaRegistro / "gbak.txt";
    const std::string registroGfix = pastaRegistro / "gfix.txt";
    VariavelAmbiente gbakRegistro{"TIDEVAULT_FALSO_GBAK_REGISTRO", registroGbak};
    VariavelAmbiente gfixRegistro{"TIDEVAULT_FALSO_GFIX_REGISTRO", registroGfix};
};

}  // namespace
}  // namespace tv::teste
