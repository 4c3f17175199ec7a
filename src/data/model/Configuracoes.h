#pragma once
// TConfiguracoes: one settings row of CONFIGURACOES (key NOMECONFIG, text
// VALOR; Booleans are "1"/"0"). TConfiguracoesRecord: the settings snapshot
// the session builds from those rows and from the PARALOGIN row (the
// session's loader says which key fills which field).
//
// Email_Senha and SenhaProxy hold the scrambled texts the tables hold; they
// are never logged. Plain values; not thread-safe.
#include <cstdint>
#include <string>

#include "platform/DateTime.h"
#include "platform/Propriedades.h"

namespace tv {

class TConfiguracoes : public TObjetoPublicado {
public:
    std::string Valor;
    std::string Nome;

    static const TTabelaPropriedades& Tabela();
    const TTabelaPropriedades& Propriedades() const override { return Tabela(); }
};

struct TConfiguracoesRecord {
    bool Loaded = false;
    bool UsaProxy = false;
    bool UploadHTTP = false;
    bool AlertaEspaco = false;
    bool CienciaFalha = false;
    bool Email_UsaTLS = false;
    bool Email_UsaSSL = false;
    bool AlertaFalhaFTP = false;
    bool AlertaUploadQVX = false;
    bool AlertaTempoUpQVX = false;
    bool AlertaTempoUpFTP = false;
    bool AutenticacaoProxy = false;
    bool EnviaEmailSucesso = false;
    bool IniciarComWindows = false;
    bool AlertaFalhaCopiaSec = false;
    bool EnviaEmailNotificacao = false;
    bool ExcluiBksAntigoEspaco = false;
    bool AlertaEliminarBkpAntigo = false;
    bool AlertaBkpParalisadoCiclo = false;
    bool BackupUsuariosDesconectados = false;
    bool AtualizaFeriadoNacional = false;
    bool PermiteBkpFeriado = false;
    std::string SenhaProxy;
    std::string URLQVXCLOUD;
    std::string EnderecoFTP;
    std::string Email_Senha;
    std::string CaminhoGBAK;
    std::string DiretorioTMP;
    std::string UsuarioProxy;
    std::string Email_Usuario;
    std::string EnderecoProxy;
    std::string Email_Recuperacao;
    std::string Email_ServidorSMTP;
    std::string UrlHistoricoVersao;
    std::string Email_NomeRemetente;
    std::string Email_EmailRemetente;
    int32_t PortaFTP = 0;
    int32_t PortaProxy = 0;
    int32_t TempoUpFTP = 0;
    int32_t TempoUpQVX = 0;
    int32_t Email_Porta = 0;
    int32_t PercentualEspaco = 0;
    TDateTime DataSincVersao = 0;
};

}  // namespace tv
