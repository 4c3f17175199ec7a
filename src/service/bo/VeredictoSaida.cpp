/*
 * Judges the output of a gbak or gfix run by the words of its messages. Both entry points cut the
 * output into lines and hand them in order to one TLeituraSaida, which drops progress lines,
 * strips prefixes and remembers what it has seen. Its state only accumulates, so words found on
 * different lines count together. Only after the last line does Veredicto turn that state into
 * flags, and the process type decides which file a failed opening is blamed on.
 */
#include "service/bo/VeredictoSaida.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace tv {

namespace {

constexpr std::string_view PrefixoGbak = "gbak:";
constexpr std::string_view ErroGbak = "gbak: ERROR:";
constexpr std::string_view AvisoGbak = "gbak: WARNING:";
constexpr std::string_view DesistenciaGbak = "Exiting before completion";
constexpr std::string_view TextoBancoInvalido = "is not a valid database";
constexpr std::string_view TextoPaginaCifrada = "Missing crypt plugin, but page appears encrypted";
constexpr std::string_view TextoTipoErrado = "is of wrong type";
constexpr std::string_view TextoArquivoBackup = "cannot open backup file";
constexpr std::string_view SeparadorLinhas = " | ";
constexpr std::size_t BlocoLeitura = 64 * 1024;

bool Contem(std::string_view pTexto, std::string_view pPalavra) { return pTexto.find(pPalavra) != pTexto.npos; }

// Strips the "\r" of a CRLF line too; the exact comparison in Linha would miss a text with
// anything left at its end.
std::string_view SemBrancosFinais(std::string_view pTexto) {
    while (!pTexto.empty() && (pTexto.back() == ' ' || pTexto.back() == '\t' || pTexto.back() == '\r'))
        pTexto.remove_suffix(1);
    return pTexto;
}

// A message without its indentation and gfix's "-" of a continued status.
std::string_view SemMarcas(std::string_view pTexto) {
    while (!pTexto.empty() && (pTexto.front() == ' ' || pTexto.front() == '\t' || pTexto.front() == '-'))
        pTexto.remove_prefix(1);
    return pTexto;
}

// The words of the tool's messages, line by line.
class TLeituraSaida {
public:
    // Takes one line, already cut to the limit. The texts kept are copied, since pLinha points
    // into a buffer the caller reuses.
    void Linha(std::string_view pLinha) {
        const auto mensagem = Mensagem(SemBrancosFinais(pLinha));
        if (!mensagem) return;
        const std::string_view texto = SemMarcas(*mensagem);
        vCorrupt = vCorrupt || Contem(texto, "corrupt");
        vError = vError || Contem(texto, "error");
        vOpen = vOpen || Contem(texto, "open");
        if (vLinhaInvalido.empty() && Contem(texto, TextoBancoInvalido)) vLinhaInvalido = std::string(texto);
        if (vLinhaCifrada.empty() && Contem(texto, TextoPaginaCifrada)) vLinhaCifrada = std::string(texto);
        if (vLinhaTipoErrado.empty() && Contem(texto, TextoTipoErrado)) vLinhaTipoErrado = std::string(texto);
        vArquivoBackup = vArquivoBackup || Contem(texto, TextoArquivoBackup);
        // "I/O error during "open" operation for file "x"", then "Error while
        // trying to open file", then the system's reason.
        if (Contem(texto, "during \"open\" operation")) vAberturaFalhou = true;
        // Tested before the wait is armed, so the line that arms it is not taken as its own
        // reason. After "-Error while trying to open file", the next message, say "-No such file
        // or directory", is stored without its dash. Blank and progress lines in between leave the
        // wait on, and the first reason found stays.
        if (vEsperaMotivo && !texto.empty()) {
            vMotivo = std::string(texto);
            vEsperaMotivo = false;
        } else if (vAberturaFalhou && vMotivo.empty() && texto == "Error while trying to open file") {
            vEsperaMotivo = true;
        }
    }

    TVeredictoSaida Veredicto(TTipoProcesso pTipo) const {
        TVeredictoSaida veredicto;
        const bool abertura = vError && vOpen;
        switch (pTipo) {
            case TTipoProcesso::tpVerificacao:
            case TTipoProcesso::tpBackup: {
                // Corruption found by words outranks the "not a valid database" line: with both,
                // BancoInvalido stays false and the message is the wrong-type line, empty if none
                // came. An encrypted page outranks both for the message. All three cases set
                // BancoCorrompido.
                const bool corrompido = vError && vCorrupt;
                const bool cifrada = !vLinhaCifrada.empty();
                veredicto.BancoInvalido = !vLinhaInvalido.empty() && !corrompido && !cifrada;
                veredicto.BancoCorrompido = corrompido || cifrada || veredicto.BancoInvalido;
                veredicto.MensagemBanco = cifrada                  ? vLinhaCifrada
                                          : veredicto.BancoInvalido ? vLinhaInvalido
                                          : corrompido              ? vLinhaTipoErrado
                                                                    : "";
                // The backup file it could not open is no database in use.
                veredicto.BackupIndisponivel = pTipo == TTipoProcesso::tpBackup && vArquivoBackup;
                // The text "cannot open backup file" itself contains "open", so without this
                // exclusion a backup that could not create its file would also report the database
                // as unavailable.
                veredicto.BancoIndisponivel = abertura && !veredicto.BackupIndisponivel;
                veredicto.MotivoAberturaBanco = vMotivo;
                break;
            }
            case TTipoProcesso::tpRestore:
                // In a restore, a failed opening is put down to the backup file, and no database
                // flag is set.
                veredicto.BackupIndisponivel = abertura;
                break;
            case TTipoProcesso::tpNull:
                break;
        }
        return veredicto;
    }

private:
    // The message a line carries; none for gbak's progress lines.
    static std::optional<std::string_view> Mensagem(std::string_view pLinha) {
        // The longer prefixes go first, because they too begin with "gbak:" and would otherwise be
        // dropped as progress. "gbak: ERROR:page 190" gives "page 190", while a line without any
        // prefix, as gfix prints, is returned whole.
        for (const std::string_view prefixo : {ErroGbak, AvisoGbak})
            if (pLinha.starts_with(prefixo)) return pLinha.substr(prefixo.size());
        if (!pLinha.starts_with(PrefixoGbak)) return pLinha;
        const std::string_view resto = pLinha.substr(PrefixoGbak.size());
        // Kept because its "due to errors" supplies the word "error".
        if (resto.starts_with(DesistenciaGbak)) return resto;
        return std::nullopt;
    }

    bool vCorrupt = false;
    bool vError = false;
    bool vOpen = false;
    std::string vLinhaInvalido;    // the first message saying the file is no database
    std::string vLinhaCifrada;     // the first message saying a page reads as encrypted
    std::string vLinhaTipoErrado;  // the first message naming a page of the wrong type
    bool vArquivoBackup = false;   // gbak could not open the backup file
    bool vAberturaFalhou = false;
    bool vEsperaMotivo = false;
    std::string vMotivo;
};

}  // namespace

TVeredictoSaida VeredictoSaida(const std::string& pTexto, TTipoProcesso pTipo) {
    TLeituraSaida leitura;
    std::string_view resto = pTexto;
    while (!resto.empty()) {
        const size_t fimLinha = resto.find('\n');
        const size_t separador = resto.find(SeparadorLinhas);
        // npos is the largest value, so the minimum is whichever separator comes first, or npos on
        // the last line. In "a | b\nc" the cut falls at 1 and three characters are skipped,
        // leaving "b\nc".
        const size_t fim = std::min(fimLinha, separador);
        leitura.Linha(resto.substr(0, std::min(fim, LinhaMaximaVeredicto)));
        if (fim == resto.npos) break;
        resto.remove_prefix(fim + (fim == fimLinha ? 1 : SeparadorLinhas.size()));
    }
    return leitura.Veredicto(pTipo);
}

TVeredictoSaida VeredictoArquivoSaida(const TDescritorArquivo& pArquivo, TTipoProcesso pTipo) {
    TLeituraSaida leitura;
    if (!pArquivo.Aberto()) return leitura.Veredicto(pTipo);
    std::string bloco(BlocoLeitura, '\0');
    // Carries a line that spans two blocks; it is judged only once its end is found.
    std::string linha;
    linha.reserve(LinhaMaximaVeredicto);
    for (off_t posicao = 0;;) {
        const ssize_t lidos = pArquivo.LeEm(bloco.data(), bloco.size(), posicao);
        if (lidos <= 0) break;
        posicao += lidos;
        std::string_view trecho(bloco.data(), static_cast<size_t>(lidos));
        while (!trecho.empty()) {
            const size_t fim = trecho.find('\n');
            // With 4000 bytes already in linha and 200 in parte, only 96 are appended.
            const std::string_view parte = trecho.substr(0, fim);
            // Past the limit, the rest of a line is skipped, not kept.
            linha.append(parte.substr(0, LinhaMaximaVeredicto - std::min(linha.size(), LinhaMaximaVeredicto)));
            if (fim == trecho.npos) break;
            leitura.Linha(linha);
            linha.clear();
            trecho.remove_prefix(fim + 1);
        }
        // A read shorter than the block is taken as the end of the file.
        if (static_cast<size_t>(lidos) < bloco.size()) break;
    }
    // The last line may lack a line end.
    if (!linha.empty()) leitura.Linha(linha);
    return leitura.Veredicto(pTipo);
}

}  // namespace tv
