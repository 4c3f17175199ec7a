#pragma once
// The values an operator gives tidevault-configura, checked against what the
// service database and the Firebird tools can hold, so that the tool refuses
// a value before it writes anything instead of failing half-way (or, worse,
// writing a plan whose every run fails). Each refusal names the option or
// environment variable and the rule; a password is never shown.
//
// Columns are WIN1252 texts (the service database's connections use that
// character set), so a column of N counts N characters, and a character
// without a WIN1252 form cannot be stored at all.
//
// Plain functions, no state; any thread may call them.
#include <cstddef>
#include <stdexcept>
#include <string>

namespace tv::configuracao {

// A value that cannot be used; what() is "<option>: <reason>".
struct TValorRecusado : std::runtime_error {
    TValorRecusado(const std::string& pOpcao, const std::string& pMotivo)
        : std::runtime_error(pOpcao + ": " + pMotivo) {}
};

// Lengths of the columns the tool writes (the data dictionary's domains).
inline constexpr size_t ColunaNomeEmpresa = 100;     // EMPRESA.NOME, RAZAOSOCIAL
inline constexpr size_t ColunaUsuarioNuvem = 30;     // EMPRESA.QVXCLOUD_USUARIO
inline constexpr size_t ColunaSenhaNuvem = 60;       // EMPRESA.QVXCLOUD_SENHA (scrambled)
inline constexpr size_t ColunaOrigem = 500;          // BACKUPS.ORIGEM
inline constexpr size_t ColunaUsuarioBD = 30;        // BACKUPS.USUARIO_BD
inline constexpr size_t ColunaSenhaBD = 100;         // BACKUPS.SENHA_BD (scrambled)
inline constexpr size_t ColunaValorConfiguracao = 500;  // CONFIGURACOES.VALOR
// Bytes of a database's name that gbak keeps in a backup: a backup made
// under a longer name holds it cut and does not restore.
inline constexpr size_t NomeBancoGbak = 255;

// The company's taxpayer number as the company column keeps it, from what
// an operator types, with or without the usual punctuation (". / -"): a
// CNPJ, 12 letters or digits and 2 check digits ("11.222.333/0001-81",
// "12.ABC.345/01DE-35"), stored as its 14 characters with its letters in
// upper case; or a CPF, 11 digits ("529.982.247-25"), stored as its
// digits. The check digits must be right (TFuncoesDocumentos). Raises
// TValorRecusado.
std::string CnpjOuCpf(const std::string& pOpcao, const std::string& pTexto);

// pValor fits a column of pCaracteres: every character has a WIN1252 form
// and there are at most pCaracteres of them. Raises TValorRecusado, showing
// the value unless pSegredo.
void CabeNaColuna(const std::string& pOpcao, const std::string& pValor, size_t pCaracteres, bool pSegredo = false);

// A password stored scrambled (TCriptografia::encriptaString: two characters
// for each) in a column of pCaracteres: at most half that many characters,
// each of code 255 or below (the scrambler keeps only a character's low
// byte, so others would not come back). Raises TValorRecusado, never
// showing the password.
void SenhaCabeNaColuna(const std::string& pVariavel, const std::string& pSenha, size_t pCaracteres);

// The ERP database's path as the plan stores it (ORIGEM) and as the backup
// hands it to gbak: it fits the column, and the name gbak receives (the
// path with "localhost:" in front when it names no host, as a backup
// through the remote protocol gives it) has at most NomeBancoGbak bytes.
// Raises TValorRecusado.
void CaminhoErpUtilizavel(const std::string& pOpcao, const std::string& pCaminho);

// A new plan's unique id: a random (version 4) UUID in its 36-character
// text form, from the kernel's secure random source.
std::string NovoIdentificadorPlano();

// Whether a stored unique id can stand in the names of a run's work files
// (ArquivosTrabalho.h): not blank, at most 36 characters, and no "_", "."
// or path separator.
bool IdentificadorPlanoUtilizavel(const std::string& pUniqueID);

}  // namespace tv::configuracao
