#pragma once
// Service databases as earlier versions of the program left them.
#include "support/BancoTeste.h"

namespace tv::teste {

// The execution table of earlier versions, as they created it.
extern const char* const CriaTabelaBackupExecucao;

// A mix of older layouts on an empty database: domains missing, narrower
// and domain-less columns, missing columns (USUARIOS.ATIVO, BACKUPS.EMPRESAID
// and the alert columns), an older key and a unique index of another column;
// only script 2304 recorded, version v.28.05ze0; the old execution table
// BACKUP_EXECUCAO (3 rows, generator at 57, its trigger inactive) beside a
// BACKUPS_EXECUCAO that an interrupted move left with a copy of old row 3
// and a later run holding ID 2; RESTAURACOES (rows 3 and 4, generator at 4);
// a PARALOGIN row.
void MontaEsquemaAntigo(BancoDescartavel& pBanco);

// The database of a v.27.02 start: every script up to 2702 applied and the
// steps of 2808 not yet; the runs still in the old tables BACKUP_EXECUCAO
// (3 rows, generator at 3) and RESTAURACOES (2 rows, generator at 2), with no
// BACKUPS_EXECUCAO or RESTORES_EXECUCAO; a company and two plans, the plans
// without the columns ALERTAEXCLUSAOANTIGOS and NOVATENTATIVA of later
// versions and with TENTATIVAS of no domain (NULL in one plan).
// REQUIRES: pBanco was brought to today's version by the updater.
void EnvelheceAte2702(BancoDescartavel& pBanco);

}  // namespace tv::teste
