#pragma once
// The records the registration service (IRegistro) exchanges: a customer's
// record with its modules and their versions, and the updater's paths.
// Plain values: a record owns its list of modules.
//
// On the wire (rpc/encoded) each is a structure of the type of the same
// name registered in its namespace: TInfoCliente in "urn:UClassInfoCliente",
// TInfoModulo and the array TListModulos in "urn:UClassInfoModulo",
// TParamAtualizador in "urn:UClassParametrosAtualizador"; members in the
// order below.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "service/ws/SoapCliente.h"

namespace tv::ws {

struct TInfoModulo {
    std::string CodCliente;
    std::string CodSistema;
    bool AtualizaVersao = false;
    std::string VersaoAtual;
    std::string TipoVersaoAtual;
    TDateTime DataUltimaAtualizacao = 0;
    std::string VersaoDisponivel;
    std::string TipoVersaoDisponivel;
    std::string LinkDownload;
};

using TListModulos = std::vector<TInfoModulo>;

struct TInfoCliente {
    std::string CodCliente;
    std::string CGCCPF;
    bool BackupAutomatico = false;
    int32_t QuantidadeBackup = 0;
    std::string LimiteVersoesAnteriores;
    bool AtualizaVersao = false;
    TDateTime DataUltimaConsulta = 0;
    TDateTime Data_Agendamento = 0;
    std::string Hora_Agendamento;
    TListModulos ListaModulos;
};

struct TParamAtualizador {
    std::string CaminhoVandoro;
    std::string CaminhoAtualizadorBD;
};

// Reading from a reply and writing into a request.
TInfoModulo LeInfoModulo(const TValorSoap& pValor);
TListModulos LeListModulos(const TValorSoap& pValor);
TInfoCliente LeInfoCliente(const TValorSoap& pValor);
TParamAtualizador LeParamAtualizador(const TValorSoap& pValor);
void EscreveListModulos(TRequisicaoSoap& pRequisicao, pugi::xml_node pPai, const char* pNome,
                        const TListModulos& pModulos);
void EscreveInfoCliente(TRequisicaoSoap& pRequisicao, pugi::xml_node pPai, const char* pNome,
                        const TInfoCliente& pCliente);

}  // namespace tv::ws
