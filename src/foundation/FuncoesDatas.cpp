/*
 * Completes partly typed dates and times and names weekdays. Partes cuts the text into at least
 * three fields, the caller fills the missing ones from the clock and pads them, and a trial
 * encoding then decides whether the result exists. The encoded value itself is discarded; the
 * answer is put together from the text fields. A text without its first field goes back as it was
 * typed, before any check.
 */
#include "foundation/FuncoesDatas.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Excecao.h"
#include "platform/Relogio.h"
#include "platform/Texto.h"

namespace tv {

namespace {

// The typed parts of a date or a time: split at pSeparador, or cut at fixed
// places when the text has none; blanks inside the parts dropped.
std::vector<std::string> Partes(const std::string& pTexto, char pSeparador, const std::vector<size_t>& pTamanhos) {
    std::vector<std::string> partes;
    if (pTexto.find(pSeparador) == std::string::npos) {
        size_t inicio = 0;
        for (const size_t tamanho : pTamanhos) {
            // substr raises an exception for a start beyond the end, so a short text gives empty
            // fields instead: "0512" with 2, 2, 4 becomes "05", "12", "".
            partes.push_back(inicio < pTexto.size() ? pTexto.substr(inicio, tamanho) : "");
            inicio += tamanho;
        }
    } else {
        size_t inicio = 0;
        for (size_t fim; (fim = pTexto.find(pSeparador, inicio)) != std::string::npos; inicio = fim + 1)
            partes.push_back(pTexto.substr(inicio, fim - inicio));
        // The piece after the last separator counts even when empty: "5/" gives "5" and "".
        partes.push_back(pTexto.substr(inicio));
    }
    for (auto& parte : partes) std::erase(parte, ' ');
    // Only grows the list, so callers can index one field per size. Extra fields are kept for the
    // callers to refuse, as in "1/2/2024/5".
    partes.resize(std::max(partes.size(), pTamanhos.size()));
    return partes;
}

void ZeroAEsquerda(std::string& pParte) {
    if (pParte.size() == 1) pParte.insert(pParte.begin(), '0');
}

std::string DoisDigitos(int pValor) {
    char texto[16];
    std::snprintf(texto, sizeof texto, "%02d", pValor);
    return texto;
}

// The number of a part made only of digits; -1 otherwise.
int Numero(const std::string& pParte) {
    int valor = -1;
    // Four digits cover a year and cannot overflow an int.
    if (pParte.empty() || pParte.size() > 4) return -1;
    for (const char c : pParte)
        if (c < '0' || c > '9') return -1;
    std::from_chars(pParte.data(), pParte.data() + pParte.size(), valor);
    return valor;
}

}  // namespace

std::string TFuncoesDatas::CompletaData(const std::string& pData, int32_t pAnoBase) {
    std::vector<std::string> partes = Partes(Apara(pData), '/', {2, 2, 4});
    // References into partes, which must not be resized while they are in use.
    std::string &dia = partes[0], &mes = partes[1], &ano = partes[2];
    if (dia.empty()) return pData;
    const TPartesDataHora hoje = DecodeDateTime(Date());
    ZeroAEsquerda(dia);
    // A missing month is filled only together with a missing year: "5" becomes a day of the
    // current month, while "5//2024" keeps an empty month and ends in "Data inválida.".
    if (ano.empty()) {
        if (mes.empty()) mes = DoisDigitos(hoje.Mes);
        ano = std::to_string(hoje.Ano);
    }
    ZeroAEsquerda(mes);
    if (ano.size() == 3) ano.insert(ano.begin(), std::to_string(hoje.Ano).front());
    // With pAnoBase 50, "24" becomes "2024" and "50" becomes "1950". Letters give -1 and take
    // "19", and the trial encoding then refuses them.
    if (ano.size() == 2) ano = (Numero(ano) >= 0 && Numero(ano) < pAnoBase ? "20" : "19") + ano;
    if (ano.size() != 4) throw Exception("Período inválido.\r\n" + pData);
    TDateTime data = 0;
    // The lengths are tested as well because Numero reads "005" as 5, which would otherwise pass
    // as a day.
    if (partes.size() != 3 || dia.size() != 2 || mes.size() != 2 ||
        !TryEncodeDate(Numero(ano), Numero(mes), Numero(dia), data))
        throw Exception("Data inválida.");
    return dia + "/" + mes + "/" + ano;
}

std::string TFuncoesDatas::CompletaHora(const std::string& pHora) {
    const std::string texto = Apara(pHora);
    std::vector<std::string> partes =
        Partes(texto, ':', texto.find(':') == std::string::npos && texto.size() < 5 ? std::vector<size_t>{2, 2, 0}
                                                                                      : std::vector<size_t>{2, 2, 2});
    std::string &hora = partes[0], &minuto = partes[1], &segundo = partes[2];
    if (hora.empty()) return pHora;
    // Read once, so a filled minute and second belong to the same instant: "14" typed at 10:25:07
    // gives "14:25:07".
    const TPartesDataHora agora = DecodeDateTime(Now());
    if (minuto.empty()) minuto = DoisDigitos(agora.Minuto);
    if (segundo.empty()) segundo = DoisDigitos(agora.Segundo);
    ZeroAEsquerda(hora);
    ZeroAEsquerda(minuto);
    ZeroAEsquerda(segundo);
    TDateTime valor = 0;
    if (partes.size() != 3 || hora.size() != 2 || minuto.size() != 2 || segundo.size() != 2 ||
        !TryEncodeTime(Numero(hora), Numero(minuto), Numero(segundo), 0, valor))
        throw Exception("Hora inválida.");
    return hora + ":" + minuto + ":" + segundo;
}

std::string TFuncoesDatas::retornaDescricaoDiaSemana(int32_t pDia) {
    static const char* const Dias[] = {"Domingo", "Segunda", "Terça", "Quarta", "Quinta", "Sexta", "Sábado"};
    return pDia >= 0 && pDia <= 6 ? Dias[pDia] : "Indefinido";
}

}  // namespace tv
