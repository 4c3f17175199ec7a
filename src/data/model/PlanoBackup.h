#pragma once
// TPlanoBackup: a backup plan (a row of BACKUPS): the ERP database to back
// up and its login, the options of the run, how many copies the cloud
// service keeps, and the retry settings.
//
// SenhaBD is kept as the scrambled text the table holds; SenhaCriptografia
// (the archive password) as stored. Neither is ever logged. LoginOrigem is
// the one place that decodes SenhaBD: the ERP database's login goes on from
// there in clear, as one TParametrosConexao.
//
// The plan owns its schedule entries and holidays (Agendamentos,
// Feriados); Destinos shares the destinations with whoever loaded them. The
// plan DAO reads BACKUPS alone: nothing here fills the three lists.
//
// A plain value; not thread-safe.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/model/Agendamento.h"
#include "data/model/Destino.h"
#include "data/model/Feriado.h"
#include "foundation/EnumBackup.h"
#include "platform/Propriedades.h"
#include "platform/SqlConexao.h"

namespace tv {

using TListaDestinos = std::vector<std::shared_ptr<TDestino>>;
using TListaAgendamentos = std::vector<std::unique_ptr<TAgendamento>>;
using TListaFeriados = std::vector<std::unique_ptr<TFeriado>>;

class TPlanoBackup : public TObjetoPublicado {
public:
    std::string UniqueID;
    TQuantidadeBackups QtdBackupsAntigos = TQuantidadeBackups::qbTodos;
    bool VerificaDados = false;
    bool Ativo = false;
    std::string SenhaBD;
    std::string Descricao;
    std::string UsuarioBD;
    int32_t ID = -1;
    int32_t EmpresaID = 0;
    bool AlertaInicio = false;
    bool AlertaExclusaoAntigos = false;
    bool RealizaRestore = false;
    bool Criptografar = false;
    bool IgnoraFalhasSecundario = false;
    bool NovaTentativa = false;
    int32_t Tentativas = 0;
    int32_t TempoTentativas = 0;
    std::string Origem;
    std::string SenhaCriptografia;

    TListaDestinos Destinos;
    TListaAgendamentos Agendamentos;
    TListaFeriados Feriados;

    // The login of the plan's ERP database for TConexao::CreateConnection:
    // Origem, UsuarioBD and SenhaBD decoded (TCriptografia). Raises as
    // TCriptografia::get() when the scrambler's key is not set.
    TParametrosConexao LoginOrigem() const;

    // Free the entries and leave the list empty; true.
    bool LimpaListaAgendamentos();
    bool LimpaListaFeriados();

    static const TTabelaPropriedades& Tabela();
    const TTabelaPropriedades& Propriedades() const override { return Tabela(); }
};

}  // namespace tv
