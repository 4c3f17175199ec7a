#pragma once
// The cloud JSON model: every request, reply and record that the service
// exchanges with the cloud backup REST API, each with ToJsonString and
// FromJsonString. The cloud's TEmpresa and TPlano live in tv::cloud, apart
// from the local company and the backup plan.
#include "service/cloud/ModelQVXCloudRegistros.h"
#include "service/cloud/ModelQVXCloudRequisicoes.h"
#include "service/cloud/ModelQVXCloudRespostas.h"
