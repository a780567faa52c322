// The road template record and its key table.
#include "sections/core/RoadTemplate.h"

#include "alignment/core/RoadAttributes.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/mie_routine.h"

#include <QHash>
#include <cmath>

namespace sections {

namespace {

// Key, kind, if absent, new from, new value, range, decimals, control, control name. The order
// is the order of the keys in a written section.
constexpr std::array<TTemplateKey, kTemplateKeyCount> kKeys = {{
    {"FLAGESISTENZA", EKeyKind::Flag, "", ENewFrom::Value, "1", 0, 1, 0, EControl::None, ""},
    {"ASSEDEFAULT", EKeyKind::Text, "", ENewFrom::Kept, "", 0, 0, 0, EControl::AxisList, "ListaAssi"},
    {"CARREGGIATASX", EKeyKind::Real, "0", ENewFrom::Axis, "SEMICARREG@", 0, 100, 3, EControl::Edit, "edit_carrsx"},
    {"CARREGGIATADX", EKeyKind::Real, "0", ENewFrom::Axis, "SEMICARREG@", 0, 100, 3, EControl::Edit, "edit_carrdx"},
    {"MARCIAPIEDESX@", EKeyKind::Real, "0", ENewFrom::Axis, "MARCIAPIEDESX@", 0, 100, 3, EControl::Edit, "edit_marcsx"},
    {"MARCIAPIEDEDX@", EKeyKind::Real, "0", ENewFrom::Axis, "MARCIAPIEDEDX@", 0, 100, 3, EControl::Edit, "edit_marcdx"},
    {"BANCHINASX@", EKeyKind::Real, "0", ENewFrom::Axis, "BANCHINASX@", 0, 100, 3, EControl::Edit, "edit_banchsx"},
    {"BANCHINADX@", EKeyKind::Real, "0", ENewFrom::Axis, "BANCHINADX@", 0, 100, 3, EControl::Edit, "edit_banchdx"},
    {"ASINO@", EKeyKind::Flag, "0", ENewFrom::Axis, "ASINO@", 0, 1, 0, EControl::None, ""},
    {"FLAG_ALLCURVA", EKeyKind::Flag, "1", ENewFrom::Value, "1", 0, 1, 0, EControl::Check, "CheckAllargCurva"},
    {"FLAG_MARGINESX", EKeyKind::Flag, "1", ENewFrom::Value, "1", 0, 1, 0, EControl::Check, "CheckGeneraSx"},
    {"FLAG_MARGINEDX", EKeyKind::Flag, "1", ENewFrom::Value, "1", 0, 1, 0, EControl::Check, "CheckGeneraDx"},
    {"HMARCIAPIEDESX@", EKeyKind::Real, "0", ENewFrom::Value, "0", 0, 100, 3, EControl::Edit, "edit_hmarcsx"},
    {"HMARCIAPIEDEDX@", EKeyKind::Real, "0", ENewFrom::Value, "0", 0, 100, 3, EControl::Edit, "edit_hmarcdx"},
    {"HFONDOMARCIAPIEDESX@", EKeyKind::Real, "0", ENewFrom::Value, "0", 0, 100, 3, EControl::Edit, "edit_hfondomarcsx"},
    {"HFONDOMARCIAPIEDEDX@", EKeyKind::Real, "0", ENewFrom::Value, "0", 0, 100, 3, EControl::Edit, "edit_hfondomarcdx"},
    {"FLAGMARCPEND@", EKeyKind::Flag, "0", ENewFrom::Value, "0", 0, 1, 0, EControl::Check, "CheckMarcPend"},
    {"SPARTITRAFFICO@", EKeyKind::Real, "0", ENewFrom::Axis, "SPARTITRAFFICO@", 0, 100, 3, EControl::Edit, "edit_Spartitraff"},
    {"HMARCSPARTIT@", EKeyKind::Real, "0", ENewFrom::Value, "0", 0, 1, 3, EControl::Edit, "edit_hSpartitraff"},
    {"HCASSONSPARTIT@", EKeyKind::Real, "0", ENewFrom::Value, "0.2", 0, 1, 3, EControl::Edit, "edit_cassonettoSpart"},
    {"TIPOSPARTITRAFFICO@", EKeyKind::Int, "0", ENewFrom::Value, "1", 0, 2, 0, EControl::Combo, "ListaTipoSpartitraff"},
    {"ARGINELLOSX@", EKeyKind::Real, "0", ENewFrom::Value, "0.5", 0, 10, 3, EControl::Edit, "edit_argsx"},
    {"ARGINELLODX@", EKeyKind::Real, "0", ENewFrom::Value, "0.5", 0, 10, 3, EControl::Edit, "edit_argdx"},
    {"SCARPARILEVATOSX@", EKeyKind::Real, "0", ENewFrom::Value, "0.666", 0, 10, 3, EControl::Edit, "edit_scarpaRilSx"},
    {"SCARPARILEVATODX@", EKeyKind::Real, "0", ENewFrom::Value, "0.666", 0, 10, 3, EControl::Edit, "edit_scarpaRilDx"},
    {"HMAXRILEVATOSX@", EKeyKind::Real, "0", ENewFrom::Value, "3", 0, 100, 3, EControl::Edit, "edit_scarpaHRilSx"},
    {"HMAXRILEVATODX@", EKeyKind::Real, "0", ENewFrom::Value, "3", 0, 100, 3, EControl::Edit, "edit_scarpaHRilDx"},
    {"FLAGBANCARILEVATOSX@", EKeyKind::Flag, "0", ENewFrom::Value, "0", 0, 1, 0, EControl::Check, "CheckBancaRilSx"},
    {"FLAGBANCARILEVATODX@", EKeyKind::Flag, "0", ENewFrom::Value, "0", 0, 1, 0, EControl::Check, "CheckBancaRilDx"},
    {"LBANCARILEVATO@", EKeyKind::Real, "0", ENewFrom::Value, "1.5", 0, 100, 3, EControl::Edit, "edit_Ril_Bc"},
    {"HBANCARILEVATO@", EKeyKind::Real, "0", ENewFrom::Value, "5", 0, 100, 3, EControl::Edit, "edit_Ril_Hc"},
    {"RILEVFOSSOB1@", EKeyKind::Real, "0", ENewFrom::Value, "1", 0, 100, 3, EControl::Edit, "edit_Ril_fossoB1"},
    {"RILEVFOSSOB2@", EKeyKind::Real, "0", ENewFrom::Value, "2", 0, 100, 3, EControl::Edit, "edit_Ril_fossoB2"},
    {"RILEVFOSSOP1@", EKeyKind::Real, "0", ENewFrom::Value, "1", 0, 100, 3, EControl::Edit, "edit_Ril_fossoP1"},
    {"RILEVFOSSOP2@", EKeyKind::Real, "0", ENewFrom::Value, "1", 0, 100, 3, EControl::Edit, "edit_Ril_fossoP2"},
    {"FLAGFOSSORILEVSX@", EKeyKind::Flag, "0", ENewFrom::Value, "0", 0, 1, 0, EControl::Check, "CheckFossoRilSx"},
    {"FLAGFOSSORILEVDX@", EKeyKind::Flag, "0", ENewFrom::Value, "0", 0, 1, 0, EControl::Check, "CheckFossoRilDx"},
    {"CRITERIORILEVATOSX@", EKeyKind::Int, "1", ENewFrom::Value, "1", 0, 2, 0, EControl::Combo, "TipoCriterioScarpaRilSx"},
    {"CRITERIORILEVATODX@", EKeyKind::Int, "1", ENewFrom::Value, "1", 0, 2, 0, EControl::Combo, "TipoCriterioScarpaRilDx"},
    {"FLAGCUNETTARILSX@", EKeyKind::Flag, "0", ENewFrom::Kept, "", 0, 1, 0, EControl::Check, "CheckCunettaRilevatoSx"},
    {"FLAGCUNETTARILDX@", EKeyKind::Flag, "0", ENewFrom::Kept, "", 0, 1, 0, EControl::Check, "CheckCunettaRilevatoDx"},
    {"LARGCUNETTARIL@", EKeyKind::Real, "1", ENewFrom::Kept, "", 0, 100, 3, EControl::Edit, "CunettaRil_B"},
    {"PENDCUNETTARIL@", EKeyKind::Real, "0.15", ENewFrom::Kept, "", 0, 5, 3, EControl::Edit, "CunettaRil_phB"},
    {"TESTACUNETTARIL@", EKeyKind::Real, "0.07", ENewFrom::Kept, "", 0, 100, 3, EControl::Edit, "CunettaRil_B1"},
    {"PIEDECUNETTARIL@", EKeyKind::Real, "0.1", ENewFrom::Kept, "", 0, 100, 3, EControl::Edit, "CunettaRil_B2"},
    {"SPESSCUNETTARIL@", EKeyKind::Real, "0.15", ENewFrom::Kept, "", 0, 100, 3, EControl::Edit, "CunettaRil_h"},
    {"MARC_CUNETTA_FLAGSX", EKeyKind::Flag, "0", ENewFrom::Value, "0", 0, 1, 0, EControl::Check, "CheckCunettaMarcSx"},
    {"MARC_CUNETTA_FLAGDX", EKeyKind::Flag, "0", ENewFrom::Value, "0", 0, 1, 0, EControl::Check, "CheckCunettaMarcDx"},
    {"MARC_CUNETTA_B1", EKeyKind::Real, "0.1", ENewFrom::Value, "0.1", 0, 100, 3, EControl::Edit, "CunettaMarc_B1"},
    {"MARC_CUNETTA_B", EKeyKind::Real, "1", ENewFrom::Value, "1", 0, 100, 3, EControl::Edit, "CunettaMarc_B"},
    {"MARC_CUNETTA_phB", EKeyKind::Real, "0.2", ENewFrom::Value, "0.2", 0, 5, 3, EControl::Edit, "CunettaMarc_phB"},
    {"MARC_CUNETTA_B2", EKeyKind::Real, "0.2", ENewFrom::Value, "0.2", 0, 100, 3, EControl::Edit, "CunettaMarc_B2"},
    {"MARC_FLAG_PROTTETOSX", EKeyKind::Flag, "0", ENewFrom::Value, "0", 0, 1, 0, EControl::Check, "CheckMarcProtettoSx"},
    {"MARC_FLAG_PROTTETODX", EKeyKind::Flag, "0", ENewFrom::Value, "0", 0, 1, 0, EControl::Check, "CheckMarcProtettoDx"},
    {"RILMUROTESTA@", EKeyKind::Real, "0", ENewFrom::Value, "0.4", 0, 10, 3, EControl::Edit, "edit_Ril_MUROs"},
    {"RILCPENDESTRMURO@@", EKeyKind::Real, "0", ENewFrom::Value, "0.1", 0, 10, 3, EControl::Edit, "edit_Ril_MUROp"},
    {"RILHFONDAZIONE@", EKeyKind::Real, "0", ENewFrom::Value, "0.6", 0, 10, 3, EControl::Edit, "edit_Ril_MUROhfond"},
    {"RILB1SCARPAMURO@", EKeyKind::Real, "0", ENewFrom::Value, "1", 0, 10, 3, EControl::Edit, "edit_Ril_MUROb1"},
    {"RILBSCARPAMURO@", EKeyKind::Real, "0", ENewFrom::Value, "1", 0, 10, 3, EControl::Edit, "edit_Ril_MUROb"},
    {"HTMURO", EKeyKind::Real, "0", ENewFrom::Value, "0.8", 0, 10, 3, EControl::Edit, "edit_Ril_MUROht"},
    {"RILCHFOSSOMURO", EKeyKind::Real, "0", ENewFrom::Value, "0.3", 0, 10, 3, EControl::Edit, "edit_Ril_MUROhc"},
    {"RILlARGDRENO", EKeyKind::Real, "0", ENewFrom::Value, "0.8", 0, 10, 3, EControl::Edit, "edit_Ril_MUROdreno"},
    {"RILBONIFICA", EKeyKind::Real, "0", ENewFrom::Value, "0", 0, 10, 3, EControl::Edit, "edit_Ril_bonifica"},
    {"RILHMAGRO", EKeyKind::Real, "0", ENewFrom::Value, "0.15", 0, 10, 3, EControl::Edit, "edit_Ril_MUROhmagro"},
    {"SCARPATRINCEASX@", EKeyKind::Real, "0", ENewFrom::Value, "0.5", 0, 10, 3, EControl::Edit, "edit_scarpaTrincSx"},
    {"SCARPATRINCEADX@", EKeyKind::Real, "0", ENewFrom::Value, "0.5", 0, 10, 3, EControl::Edit, "edit_scarpaTrincDx"},
    {"HMAXTRINCEASX@", EKeyKind::Real, "0", ENewFrom::Value, "3", 0, 100, 3, EControl::Edit, "edit_scarpaHTrincSx"},
    {"HMAXTRINCEADX@", EKeyKind::Real, "0", ENewFrom::Value, "3", 0, 100, 3, EControl::Edit, "edit_scarpaHTrincDx"},
    {"HCUNETTA@", EKeyKind::Real, "0", ENewFrom::Value, "0.4", 0, 10, 3, EControl::Edit, "edit_Cunetta_H"},
    {"B1CUNETTA@", EKeyKind::Real, "0", ENewFrom::Value, "0.4", 0, 10, 3, EControl::Edit, "edit_Cunetta_B1"},
    {"B2CUNETTA@", EKeyKind::Real, "0", ENewFrom::Value, "0.8", 0, 10, 3, EControl::Edit, "edit_Cunetta_B2"},
    {"B3CUNETTA@", EKeyKind::Real, "0", ENewFrom::Value, "0.2", 0, 10, 3, EControl::Edit, "edit_Cunetta_B3"},
    {"HFCUNETTA@", EKeyKind::Real, "0", ENewFrom::Value, "0", 0, 10, 3, EControl::Edit, "edit_Cunetta_Hf"},
    {"HSTESTACUNETTA@", EKeyKind::Real, "0", ENewFrom::Value, "0", 0, 10, 3, EControl::Edit, "edit_Cunetta_Hs"},
    {"FLAGBANCATRINCEASX@", EKeyKind::Flag, "0", ENewFrom::Value, "0", 0, 1, 0, EControl::Check, "CheckBancaTrincSx"},
    {"FLAGBANCATRINCEADX@", EKeyKind::Flag, "0", ENewFrom::Value, "0", 0, 1, 0, EControl::Check, "CheckBancaTrincDx"},
    {"LBANCATRINCEA@", EKeyKind::Real, "0", ENewFrom::Value, "1.5", 0, 100, 3, EControl::Edit, "edit_Trinc_Bc"},
    {"HBANCATRINCEA@", EKeyKind::Real, "0", ENewFrom::Value, "5", 0, 100, 3, EControl::Edit, "edit_Trinc_Hc"},
    {"TRINCFOSSOB0@", EKeyKind::Real, "0", ENewFrom::Value, "1", 0, 100, 3, EControl::Edit, "edit_Trinc_fossoB0"},
    {"TRINCFOSSOB1@", EKeyKind::Real, "0", ENewFrom::Value, "1", 0, 100, 3, EControl::Edit, "edit_Trinc_fossoB1"},
    {"TRINCFOSSOB2@", EKeyKind::Real, "0", ENewFrom::Value, "2", 0, 100, 3, EControl::Edit, "edit_Trinc_fossoB2"},
    {"TRINCFOSSOP1@", EKeyKind::Real, "0", ENewFrom::Value, "1", 0, 100, 3, EControl::Edit, "edit_Trinc_fossoP1"},
    {"TRINCFOSSOP2@", EKeyKind::Real, "0", ENewFrom::Value, "1", 0, 100, 3, EControl::Edit, "edit_Trinc_fossoP2"},
    {"FLAGFOSSOTRINCSX@", EKeyKind::Flag, "0", ENewFrom::Value, "0", 0, 1, 0, EControl::Check, "CheckFossoTrincSx"},
    {"FLAGFOSSOTRINCDX@", EKeyKind::Flag, "0", ENewFrom::Value, "0", 0, 1, 0, EControl::Check, "CheckFossoTrincDx"},
    {"CRITERIOTRINCEASX@", EKeyKind::Int, "1", ENewFrom::Value, "1", 0, 3, 0, EControl::Combo, "TipoCriterioScarpaTrincSx"},
    {"CRITERIOTRINCEADX@", EKeyKind::Int, "1", ENewFrom::Value, "1", 0, 3, 0, EControl::Combo, "TipoCriterioScarpaTrincDx"},
    {"RAPPHMUROSX@", EKeyKind::Real, "0", ENewFrom::Value, "70", 0, 100, 0, EControl::Edit, "edit_Trincea_rapphMuroSx"},
    {"RAPPHMURODX@", EKeyKind::Real, "0", ENewFrom::Value, "70", 0, 100, 0, EControl::Edit, "edit_Trincea_rapphMuroDx"},
    {"SCUNETTA@", EKeyKind::Real, "0", ENewFrom::Value, "0.2", 0, 10, 3, EControl::Edit, "edit_Cunetta_S"},
    {"TRINCSPESMUROTESTA@", EKeyKind::Real, "0", ENewFrom::Value, "0.4", 0, 10, 3, EControl::Edit, "edit_Trincea_MUROs"},
    {"TRINCPENDESTRMURO@", EKeyKind::Real, "0", ENewFrom::Value, "0.1", 0, 1, 3, EControl::Edit, "edit_Trincea_MUROp"},
    {"TRINCHFONDAZIONE@", EKeyKind::Real, "0", ENewFrom::Value, "0.6", 0, 10, 3, EControl::Edit, "edit_Trincea_MUROhfond"},
    {"TRINCB1SCARPAMURO@", EKeyKind::Real, "0", ENewFrom::Value, "1", 0, 10, 3, EControl::Edit, "edit_Trincea_MUROb1"},
    {"TRINCBSCARPAMURO@", EKeyKind::Real, "0", ENewFrom::Value, "1", 0, 10, 3, EControl::Edit, "edit_Trincea_MUROb"},
    {"TRINCHFOSSOMURO", EKeyKind::Real, "0", ENewFrom::Value, "0.3", 0, 10, 3, EControl::Edit, "edit_Trincea_MUROhc"},
    {"TRINCBONIFICA", EKeyKind::Real, "0", ENewFrom::Value, "0", 0, 10, 3, EControl::Edit, "edit_Trinc_bonifica"},
    {"TRINCHMAGRO", EKeyKind::Real, "0", ENewFrom::Value, "0.15", 0, 10, 3, EControl::Edit, "edit_Trincea_MUROhmagro"},
    {"LARGSCAVOMUROTRINC@", EKeyKind::Real, "0", ENewFrom::Value, "1", 0, 10, 3, EControl::Edit, "edit_Trincea_LargScavo"},
    {"PENDSCAVOMUROTRINC@", EKeyKind::Real, "0", ENewFrom::Value, "0.66", 0, 5, 3, EControl::Edit, "edit_Trincea_PendScavo"},
    {"NUMGRADONIMUROTRINCSX@", EKeyKind::Int, "3", ENewFrom::Value, "3", 2, 20, 0, EControl::Edit, "edit_Trincea_numGradoniSx"},
    {"NUMGRADONIMUROTRINCDX@", EKeyKind::Int, "3", ENewFrom::Value, "3", 2, 20, 0, EControl::Edit, "edit_Trincea_numGradoniDx"},
    {"HCASSON@", EKeyKind::Real, "0", ENewFrom::Sum, "", 0, 10, 3, EControl::Edit, "edit_cassonetto"},
    {"HUSURA@", EKeyKind::Real, "0", ENewFrom::Value, "0.03", 0, 1, 3, EControl::Edit, "edit_usura"},
    {"HBINDER@", EKeyKind::Real, "0", ENewFrom::Value, "0.12", 0, 1, 3, EControl::Edit, "edit_binder"},
    {"HBASE@", EKeyKind::Real, "0", ENewFrom::Value, "0.15", 0, 1, 3, EControl::Edit, "edit_base"},
    {"HMISTOCEME@", EKeyKind::Real, "0", ENewFrom::Value, "0.2", 0, 1, 3, EControl::Edit, "edit_cementato"},
    {"HFONDAZ@", EKeyKind::Real, "0", ENewFrom::Value, "0.3", 0, 1, 3, EControl::Edit, "edit_fondaz"},
    {"CARICODISTR@", EKeyKind::Real, "0", ENewFrom::Value, "2000", 0, 100000, 0, EControl::Edit, "Edit_SovracTot"},
    {"CAP_UM_BITUME", EKeyKind::Int, "0", ENewFrom::Value, "0", 0, 1, 0, EControl::Combo, "UMListaBitum"},
    {"CAP_USURA", EKeyKind::Code, "", ENewFrom::Value, "Bitume0001", 0, 0, 0, EControl::Line, "edit_CAP_USURA"},
    {"CAP_BINDER", EKeyKind::Code, "", ENewFrom::Value, "Bitume0002", 0, 0, 0, EControl::Line, "edit_CAP_BINDER"},
    {"CAP_BASE", EKeyKind::Code, "", ENewFrom::Value, "Bitume0003", 0, 0, 0, EControl::Line, "edit_CAP_BASE"},
    {"CAP_MISTOCEM", EKeyKind::Code, "", ENewFrom::Value, "Misto0001", 0, 0, 0, EControl::Line, "edit_CAP_MISTOCEM"},
    {"CAP_FONDAZ", EKeyKind::Code, "", ENewFrom::Value, "Fondaz0001", 0, 0, 0, EControl::Line, "edit_CAP_FONDAZ"},
    {"CAP_SCAVO1", EKeyKind::Code, "", ENewFrom::Value, "Scavo0001", 0, 0, 0, EControl::Line, "edit_CAP_SCAVO1"},
    {"CAP_RILEVATO1", EKeyKind::Code, "", ENewFrom::Value, "Rilev0001", 0, 0, 0, EControl::Line, "edit_CAP_RILEVATO1"},
    {"CAP_DRENO", EKeyKind::Code, "", ENewFrom::Value, "Dreno0001", 0, 0, 0, EControl::Line, "edit_CAP_DRENO"},
    {"CAP_BONIFICA", EKeyKind::Code, "", ENewFrom::Value, "Fondaz0002", 0, 0, 0, EControl::Line, "edit_CAP_BONIFICA"},
    {"CAP_CLS1", EKeyKind::Code, "", ENewFrom::Value, "Cls0001", 0, 0, 0, EControl::Line, "edit_CAP_CLS1"},
    {"CAP_CLS2", EKeyKind::Code, "", ENewFrom::Value, "Cls0002", 0, 0, 0, EControl::Line, "edit_CAP_CLS2"},
    {"CAP_CLS3", EKeyKind::Code, "", ENewFrom::Value, "Cls0003", 0, 0, 0, EControl::Line, "edit_CAP_CLS3"},
    {"CAP_CASSEFORMI", EKeyKind::Code, "", ENewFrom::Value, "Cassef0001", 0, 0, 0, EControl::Line, "edit_CAP_CASSEFORMI"},
    {"CAP_CUNETTA1", EKeyKind::Code, "", ENewFrom::Value, "Cunetta0001", 0, 0, 0, EControl::Line, "edit_CAP_CUNETTA1"},
    {"CAP_GUARDRAIL1", EKeyKind::Code, "", ENewFrom::Value, "GuarRail0001", 0, 0, 0, EControl::Line, "edit_CAP_GUARDRAIL1"},
    {"CAP_MARCIAPIEDE1", EKeyKind::Code, "", ENewFrom::Value, "Marciap0001", 0, 0, 0, EControl::Line, "edit_CAP_MARCIAPIEDE1"},
    {"CAP_SCAVOFONDAZ1", EKeyKind::Code, "", ENewFrom::Value, "ScavoFondaz1", 0, 0, 0, EControl::Line, "edit_CAP_SCAVOFONDAZ1"},
    {"CAP_STR_IMPALCATO", EKeyKind::Code, "", ENewFrom::Value, "Impalcato1", 0, 0, 0, EControl::Line, "edit_CAP_STR_IMPALCATO"},
    {"CAP_STR_GALLERIA", EKeyKind::Code, "", ENewFrom::Value, "Galleria1", 0, 0, 0, EControl::Line, "edit_CAP_STR_GALLERIA"},
    {"CAP_SCAVO_MURI_TRINCEA", EKeyKind::Code, "", ENewFrom::Value, "RicolmoTrincea1", 0, 0, 0, EControl::Line, "edit_CAP_SCAVO_MURI_TRINCEA"},
    {"CAP_STR_GABBIONATE", EKeyKind::Code, "", ENewFrom::Value, "Gabbionata001", 0, 0, 0, EControl::Line, "edit_CAP_STR_GABBIONATE"},
    {"GEOT_PESOTERR_RIL", EKeyKind::Real, "0", ENewFrom::Value, "1900", 100, 3000, 1, EControl::Edit, "edit_GEOT_PESOTERR_RIL"},
    {"GEOT_ANG_ATTR_TERR_RIL", EKeyKind::Real, "0", ENewFrom::Value, "35", 0, 50, 1, EControl::Edit, "edit_GEOT_ANG_ATTR_TERR_RIL"},
    {"GEOT_COES_TERR_RIL", EKeyKind::Real, "0", ENewFrom::Value, "0", 0, 50, 2, EControl::Edit, "edit_GEOT_COES_TERR_RIL"},
    {"GEOT_ANG_ATTRW_TERR_RIL", EKeyKind::Real, "0", ENewFrom::Value, "35", 0, 50, 1, EControl::Edit, "edit_GEOT_ANG_ATTRW_TERR_RIL"},
    {"GEOT_COESW_TERR_RIL", EKeyKind::Real, "0", ENewFrom::Value, "0", 0, 50, 2, EControl::Edit, "edit_GEOT_COESW_TERR_RIL"},
    {"GEOT_PESOTERR_TRINC", EKeyKind::Real, "0", ENewFrom::Value, "1900", 100, 3000, 1, EControl::Edit, "edit_GEOT_PESOTERR_TRINC"},
    {"GEOT_ANG_ATTR_TERR_TRINC", EKeyKind::Real, "0", ENewFrom::Value, "30", 0, 50, 1, EControl::Edit, "edit_GEOT_ANG_ATTR_TERR_TRINC"},
    {"GEOT_COES_TERR_TRINC", EKeyKind::Real, "0", ENewFrom::Value, "0", 0, 50, 2, EControl::Edit, "edit_GEOT_COES_TERR_TRINC"},
    {"GEOT_ANG_ATTRW_TERR_TRINC", EKeyKind::Real, "0", ENewFrom::Value, "0", 0, 50, 1, EControl::Edit, "edit_GEOT_ANG_ATTRW_TERR_TRINC"},
    {"GEOT_COESW_TERR_TRINC", EKeyKind::Real, "0", ENewFrom::Value, "0.5", 0, 50, 2, EControl::Edit, "edit_GEOT_COESW_TERR_TRINC"},
    {"QUOTAVIADOTTOMINIMA", EKeyKind::Real, "20", ENewFrom::Value, "20", 0, 100, 3, EControl::Edit, "Edit_QuotaViadottoMin"},
    {"HSEZIONEIMPALCATO", EKeyKind::Real, "0.5", ENewFrom::Value, "0.5", 0, 10, 3, EControl::Edit, "Edit_HsolettaViadotto"},
    {"VIAD_MARCIAPIEDESX", EKeyKind::Real, "1", ENewFrom::Value, "1", 0, 100, 3, EControl::Edit, "edit_Viad_marcsx"},
    {"VIAD_MARCIAPIEDEDX", EKeyKind::Real, "1", ENewFrom::Value, "1", 0, 100, 3, EControl::Edit, "edit_Viad_marcdx"},
    {"VIAD_HMARCIAPIEDESX", EKeyKind::Real, "0.2", ENewFrom::Value, "0.2", 0, 100, 3, EControl::Edit, "edit_Viad_hmarcsx"},
    {"VIAD_HMARCIAPIEDEDX", EKeyKind::Real, "0.2", ENewFrom::Value, "0.2", 0, 100, 3, EControl::Edit, "edit_Viad_hmarcdx"},
    {"QUOTAGALLERIAMINIMA", EKeyKind::Real, "20", ENewFrom::Value, "20", 0, 100, 3, EControl::Edit, "Edit_QuotaGalleriaMin"},
    {"HSEZIONEGALLERIA", EKeyKind::Real, "6", ENewFrom::Value, "6", 0.1, 20, 3, EControl::Edit, "Edit_HSezioneGalleria"},
    {"GALL_MARCIAPIEDESX", EKeyKind::Real, "1", ENewFrom::Value, "1", 0, 100, 3, EControl::Edit, "edit_Gall_marcsx"},
    {"GALL_MARCIAPIEDEDX", EKeyKind::Real, "1", ENewFrom::Value, "1", 0, 100, 3, EControl::Edit, "edit_Gall_marcdx"},
    {"GALL_HMARCIAPIEDESX", EKeyKind::Real, "0.2", ENewFrom::Value, "0.2", 0, 100, 3, EControl::Edit, "edit_Gall_hmarcsx"},
    {"GALL_HMARCIAPIEDEDX", EKeyKind::Real, "0.2", ENewFrom::Value, "0.2", 0, 100, 3, EControl::Edit, "edit_Gall_hmarcdx"},
    {"GALL_BANCHINASX", EKeyKind::Real, "0", ENewFrom::Value, "0", 0, 100, 3, EControl::Edit, "edit_Gall_banchsx"},
    {"GALL_BANCHINADX", EKeyKind::Real, "0", ENewFrom::Value, "0", 0, 100, 3, EControl::Edit, "edit_Gall_banchdx"},
    {"GALL_H_RIVESTIMENTO", EKeyKind::Real, "0", ENewFrom::Value, "0.5", 0.1, 10, 3, EControl::Edit, "edit_H_Gall_Rivest"},
    {"GALL_FLAG_SEZRETTANGOLARE", EKeyKind::Flag, "0", ENewFrom::Value, "0", 0, 1, 0, EControl::Check, "CheckGallRettangolare"},
    {"BLK_MARCIAPIEDESX", EKeyKind::BlockName, "", ENewFrom::Kept, "", 0, 0, 0, EControl::BlockCell, "ListaBlocchi"},
    {"BLK_MARCIAPIEDESX@@OFFSET@@", EKeyKind::BlockOffset, "0.00", ENewFrom::Kept, "", 0, 0, 2, EControl::BlockCell, "ListaBlocchi"},
    {"BLK_MARCIAPIEDEDX", EKeyKind::BlockName, "", ENewFrom::Kept, "", 0, 0, 0, EControl::BlockCell, "ListaBlocchi"},
    {"BLK_MARCIAPIEDEDX@@OFFSET@@", EKeyKind::BlockOffset, "0.00", ENewFrom::Kept, "", 0, 0, 2, EControl::BlockCell, "ListaBlocchi"},
    {"BLK_SPARTITRAFFICO", EKeyKind::BlockName, "", ENewFrom::Kept, "", 0, 0, 0, EControl::BlockCell, "ListaBlocchi"},
    {"BLK_SPARTITRAFFICO@@OFFSET@@", EKeyKind::BlockOffset, "0.00", ENewFrom::Kept, "", 0, 0, 2, EControl::BlockCell, "ListaBlocchi"},
    {"BLK_IMPALCATO", EKeyKind::BlockName, "", ENewFrom::Kept, "", 0, 0, 0, EControl::BlockCell, "ListaBlocchi"},
    {"BLK_IMPALCATO@@OFFSET@@", EKeyKind::BlockOffset, "0.00", ENewFrom::Kept, "", 0, 0, 2, EControl::BlockCell, "ListaBlocchi"},
    {"BLK_SOTTOSERVIZIO_1", EKeyKind::BlockName, "", ENewFrom::Kept, "", 0, 0, 0, EControl::BlockCell, "ListaBlocchi"},
    {"BLK_SOTTOSERVIZIO_1@@OFFSET@@", EKeyKind::BlockOffset, "0.00", ENewFrom::Kept, "", 0, 0, 2, EControl::BlockCell, "ListaBlocchi"},
    {"BLK_SOTTOSERVIZIO_2", EKeyKind::BlockName, "", ENewFrom::Kept, "", 0, 0, 0, EControl::BlockCell, "ListaBlocchi"},
    {"BLK_SOTTOSERVIZIO_2@@OFFSET@@", EKeyKind::BlockOffset, "0.00", ENewFrom::Kept, "", 0, 0, 2, EControl::BlockCell, "ListaBlocchi"},
    {"BLK_SOTTOSERVIZIO_3", EKeyKind::BlockName, "", ENewFrom::Kept, "", 0, 0, 0, EControl::BlockCell, "ListaBlocchi"},
    {"BLK_SOTTOSERVIZIO_3@@OFFSET@@", EKeyKind::BlockOffset, "0.00", ENewFrom::Kept, "", 0, 0, 2, EControl::BlockCell, "ListaBlocchi"},
}};

// Codes of the price-list items 1..21, in the order of the item array.
constexpr const char *kPriceKeys[kPriceItemCount - 1] = {
    "CAP_USURA",     "CAP_BINDER",        "CAP_BASE",         "CAP_MISTOCEM",     "CAP_FONDAZ",
    "CAP_SCAVO1",    "CAP_RILEVATO1",     "CAP_DRENO",        "CAP_BONIFICA",     "CAP_CLS1",
    "CAP_CLS2",      "CAP_CLS3",          "CAP_CASSEFORMI",   "CAP_CUNETTA1",     "CAP_GUARDRAIL1",
    "CAP_MARCIAPIEDE1", "CAP_SCAVOFONDAZ1", "CAP_STR_IMPALCATO", "CAP_STR_GALLERIA",
    "CAP_SCAVO_MURI_TRINCEA", "CAP_STR_GABBIONATE"};

// The keys that UpdatePavementTotal adds up into "HCASSON@". Each must be spelled as in kKeys,
// since Value(const char *) asserts on a key it does not find. With the new values of the table
// the sum is 0.03 + 0.12 + 0.15 + 0.2 + 0.3 = 0.8.
constexpr const char *kPavementLayers[] = {"HUSURA@", "HBINDER@", "HBASE@", "HMISTOCEME@", "HFONDAZ@"};

// Decides which of the two arrays of TRoadTemplate holds a row: true for m_texts, false for
// m_values. BlockOffset counts as text although it is a number: it is kept as it was read or set,
// and parsed only when StoredText writes it.
bool isTextKind(EKeyKind kind)
{
    return kind == EKeyKind::Text || kind == EKeyKind::Code || kind == EKeyKind::BlockName
           || kind == EKeyKind::BlockOffset;
}

// Scales, rounds to the nearest whole number and scales back; halves go away from zero. With 3
// decimals the scale is 1000, so 0.6666 becomes 667 / 1000 = 0.667; with 0 decimals the scale is 1
// and 70.4 becomes 70.
double roundTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double r = std::round(value * scale) / scale;
    // A small negative such as -0.001 at 2 decimals rounds to -0.0, which compares equal to 0.0
    // and is replaced by the plain zero, so that no minus sign is carried on into a written text.
    return r == 0.0 ? 0.0 : r; // a stored zero has no sign
}

// Rounds before formatting, so the digits written follow the rule of roundTo and the same number
// gives the same text whether it was already rounded by SetValue or not.
QString fixed(double value, int decimals)
{
    return foundation::FloatToTextN(decimals, roundTo(value, decimals));
}

// Turns a number held as text in kKeys into a double. An empty text does not parse and gives 0,
// which is how "FLAGESISTENZA", with nothing in its "if absent" column, starts at 0.
double tableNumber(const char *text)
{
    bool ok = false;
    const double v = ParseTemplateNumber(QString::fromLatin1(text), &ok);
    return ok ? v : 0.0;
}

// Resolves the "new value" column of the ENewFrom::Axis rows, which there names an attribute of
// the axis and not a number. Both "CARREGGIATASX" and "CARREGGIATADX" name "SEMICARREG@", so the
// two sides start with the same width. A new row of that sort needs its own branch here.
double axisAttribute(const alignment::TRoadAttributes &a, const QString &key)
{
    if (key == QLatin1String("SEMICARREG@"))
        return a.semiCarreg;
    if (key == QLatin1String("MARCIAPIEDESX@"))
        return a.marciapiedeSx;
    if (key == QLatin1String("MARCIAPIEDEDX@"))
        return a.marciapiedeDx;
    if (key == QLatin1String("SPARTITRAFFICO@"))
        return a.spartitraffico;
    if (key == QLatin1String("BANCHINASX@"))
        return a.banchinaSx;
    if (key == QLatin1String("BANCHINADX@"))
        return a.banchinaDx;
    // The flag is given as 1 or 0 because values of every non-text kind are kept as doubles.
    if (key == QLatin1String("ASINO@"))
        return a.asino ? 1.0 : 0.0;
    // Reached only when a row names an attribute without a branch above. A debug build stops here;
    // a build with assertions off goes on with 0.
    Q_ASSERT_X(false, "axisAttribute", "attribute not in the road attributes");
    return 0.0;
}

// Both limits belong to the range, so 0 and 10 pass in a 0 to 10 row; a row without a range takes
// any number. SetValue rules out NaN and infinities itself, as a row without a range would let
// them through here.
bool inRange(const TTemplateKey &k, double v)
{
    return !k.HasRange() || (v >= k.minVal && v <= k.maxVal);
}

} // namespace

// The position of a row in this table is also its index in m_values and m_texts and the index
// taken by Value, Text, SetValue and SetText. The reference stays good for the whole run, as the
// table is static.
const std::array<TTemplateKey, kTemplateKeyCount> &TemplateKeys()
{
    return kKeys;
}

// Gives the row of a key, or -1 when the table has no such key. The match is exact and minds upper
// and lower case, which matters for keys such as "MARC_CUNETTA_phB" and "RILlARGDRENO".
int TemplateKeyIndex(const QString &key)
{
    // Built on the first call and kept, so the later lookups by name cost one hash search and not
    // a walk through the table.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        for (int i = 0; i < kTemplateKeyCount; ++i)
            h.insert(QString::fromLatin1(kKeys[static_cast<std::size_t>(i)].key), i);
        return h;
    }();
    return index.value(key, -1);
}

// Makes the section hold exactly these "key=value" lines in this order. Erasing it first removes
// keys that are no longer among the lines and lets the new order take effect, which overwriting
// key by key would not do.
void RewriteSection(foundation::TBigIniFile &ini, const QString &section, const QStringList &lines)
{
    // The comparison covers order as well as content. When nothing differs the file object is not
    // written to at all; the pointer is used only here, before the section it refers to is erased.
    if (const QStringList *held = ini.SectionLines(section); held && *held == lines)
        return;
    ini.EraseSection(section);
    for (const QString &line : lines) {
        // Splits at the first equals sign, so a value may hold more of them: "CAP_USURA=A=B" gives
        // the key "CAP_USURA" and the value "A=B". Callers must pass lines that contain the sign.
        const qsizetype eq = line.indexOf(u'=');
        ini.WriteString(section, line.left(eq), line.mid(eq + 1));
    }
}

// Number 3 gives "STANDARD@3". Exists, Read and Write all take the section name from here, so a
// template is found again under the number it was written with.
QString TemplateSection(int number)
{
    return QStringLiteral("STANDARD@") + QString::number(number);
}

// Reads a number with a decimal point whatever the system's language: " 0.5 " gives 0.5, while
// "0,5" and an empty text fail. On failure *ok is false and the result 0. The ok pointer is read
// here as well as set, so it must not be null.
double ParseTemplateNumber(const QString &text, bool *ok)
{
    const double v = text.trimmed().toDouble(ok);
    if (*ok && !std::isfinite(v))
        *ok = false;
    return *ok ? v : 0.0;
}

// Starts each row from its "if absent" column. The numbers go straight into m_values and not
// through SetValue, because some lie outside their own range: "GEOT_PESOTERR_RIL" starts at 0 with
// a range of 100 to 3000, and SetValue would refuse it.
TRoadTemplate::TRoadTemplate()
{
    for (int i = 0; i < kTemplateKeyCount; ++i) {
        const TTemplateKey &k = kKeys[static_cast<std::size_t>(i)];
        if (isTextKind(k.kind))
            m_texts[static_cast<std::size_t>(i)] = QString::fromLatin1(k.ifAbsent);
        else
            m_values[static_cast<std::size_t>(i)] = tableNumber(k.ifAbsent);
    }
}

// Access by key name, for callers that do not hold an index. A misspelt key is a programming
// error: it asserts in a debug build and reads as 0 otherwise, which cannot be told from a real 0.
double TRoadTemplate::Value(const char *key) const
{
    const int i = TemplateKeyIndex(QString::fromLatin1(key));
    Q_ASSERT_X(i >= 0, "TRoadTemplate::Value", key);
    return i < 0 ? 0.0 : Value(i);
}

// As Value by name, but from the text array; an unknown key gives an empty text once assertions
// are off. Meant for rows for which isTextKind is true, since the other rows keep their content in
// m_values.
QString TRoadTemplate::Text(const char *key) const
{
    const int i = TemplateKeyIndex(QString::fromLatin1(key));
    Q_ASSERT_X(i >= 0, "TRoadTemplate::Text", key);
    return i < 0 ? QString() : Text(i);
}

// The gate for numbers entering the template after construction: a flag is brought to 0 or 1, the
// range is checked, then the value is rounded to the decimals of its row. A refused value changes
// nothing and returns false, which Read relies on to try one candidate after another. The index
// must be a valid row; it is not checked.
bool TRoadTemplate::SetValue(int index, double value)
{
    const TTemplateKey &k = kKeys[static_cast<std::size_t>(index)];
    // Done before the range check, so a flag given as -1 or 5 becomes 1 and is not refused by the
    // 0 to 1 range. NaN is left out because it compares unequal to 0 and would turn into 1; the
    // next test refuses it.
    if (k.kind == EKeyKind::Flag && std::isfinite(value))
        value = value != 0.0 ? 1.0 : 0.0;
    // The range is tested on the value as given, before rounding: 10.0004 is refused in a 0 to 10
    // row although it would round to 10.
    if (!std::isfinite(value) || !inRange(k, value))
        return false;
    // Rounding cannot push an accepted value out of its range, as the limits in the table have no
    // more decimals than their rows keep.
    m_values[static_cast<std::size_t>(index)] = roundTo(value, k.decimals);
    return true;
}

// Keeps the text as given, blanks included. Trimming a price-list code is left to StoredText and
// PriceItems, so Text may return a code with blanks around it. The index must be a valid row.
void TRoadTemplate::SetText(int index, const QString &text)
{
    m_texts[static_cast<std::size_t>(index)] = text;
}

// False means either an unknown key or a value refused by the indexed SetValue; in both cases the
// template is as it was before.
bool TRoadTemplate::SetValue(const char *key, double value)
{
    const int i = TemplateKeyIndex(QString::fromLatin1(key));
    Q_ASSERT_X(i >= 0, "TRoadTemplate::SetValue", key);
    return i >= 0 && SetValue(i, value);
}

// With assertions off an unknown key is passed over without a word to the caller, as there is no
// return value.
void TRoadTemplate::SetText(const char *key, const QString &text)
{
    const int i = TemplateKeyIndex(QString::fromLatin1(key));
    Q_ASSERT_X(i >= 0, "TRoadTemplate::SetText", key);
    if (i >= 0)
        SetText(i, text);
}

// Gives the template the values of a newly made one, row by row as the "new from" column says. The
// axis may be null. Rows marked Kept are not touched, so the outcome depends on what the template
// held before; on a freshly constructed one they keep their "if absent" values.
void TRoadTemplate::ApplyNewDefaults(const alignment::TRoadAttributes *axis)
{
    for (int i = 0; i < kTemplateKeyCount; ++i) {
        const TTemplateKey &k = kKeys[static_cast<std::size_t>(i)];
        switch (k.newFrom) {
        // Kept rows stay as they are. The Sum row, "HCASSON@", has to wait for the end of the
        // loop, because the layers it adds up come after it in the table.
        case ENewFrom::Kept:
        case ENewFrom::Sum:
            break;
        case ENewFrom::Value:
            if (isTextKind(k.kind))
                SetText(i, QString::fromLatin1(k.newValue));
            else
                SetValue(i, tableNumber(k.newValue));
            break;
        case ENewFrom::Axis: {
            // Without an axis the row takes its "if absent" number, which is 0 for all the rows
            // filled from the axis.
            const double v = axis ? axisAttribute(*axis, QString::fromLatin1(k.newValue)) : tableNumber(k.ifAbsent);
            // An attribute out of range, say a width of 120 where 100 is the limit, is refused and
            // would leave the earlier value in place; setting the "if absent" number makes the
            // result independent of what was there.
            if (!SetValue(i, v))
                SetValue(i, tableNumber(k.ifAbsent));
            break;
        }
        }
    }
    // Must follow the loop, when all layers have their new values; the total then comes to 0.8.
    UpdatePavementTotal();
}

// Recomputes "HCASSON@" from the layers. ApplyNewDefaults and Read call it themselves, but
// SetValue does not, so whoever changes a single layer has to call this afterwards or the total
// stays at its former value.
void TRoadTemplate::UpdatePavementTotal()
{
    double sum = 0.0;
    for (const char *layer : kPavementLayers)
        sum += Value(layer);
    // The layers run from 0 to 1 each, so five of them reach 5 at most and fit the 0 to 10 range
    // of the total. SetValue also rounds the sum to 3 decimals, which takes off the small error of
    // adding binary fractions.
    SetValue("HCASSON@", sum);
}

// A template counts as present when its flag reads true; a missing section or key gives the
// default, false. Write puts the flag at 1 each time, so a written template is found.
bool TRoadTemplate::Exists(foundation::TBigIniFile &ini, int number)
{
    return ini.ReadBool(TemplateSection(number), QStringLiteral("FLAGESISTENZA"), false);
}

// Builds a template from its section and does not ask whether it exists: with no section at all,
// every key is treated as absent. A number that is absent or unreadable takes the "if absent"
// value, while one out of range takes the value a new template would have. So for
// "SCARPARILEVATOSX@" the text "abc" gives 0, but 12, being over 10, gives 0.666.
TRoadTemplate TRoadTemplate::Read(foundation::TBigIniFile &ini, int number, const alignment::TRoadAttributes *axis)
{
    // What a value outside its range gives way to.
    TRoadTemplate fallback;
    // The axis takes part in the replacement values: a stored "CARREGGIATASX" of 150 is over the
    // limit of 100 and gives way to the half width of the axis, or to 0 when there is no axis.
    fallback.ApplyNewDefaults(axis);

    // Begins with the "if absent" values, so a text key that is not stored needs no further step:
    // a block offset stays "0.00".
    TRoadTemplate t;
    const QString section = TemplateSection(number);
    // A default that ordinary stored text does not equal. It tells a key that is absent from one
    // stored with an empty value, which an empty default could not do.
    const QString missing = QStringLiteral("\x01");
    for (int i = 0; i < kTemplateKeyCount; ++i) {
        const TTemplateKey &k = kKeys[static_cast<std::size_t>(i)];
        const QString stored = ini.ReadString(section, QString::fromLatin1(k.key), missing);
        if (isTextKind(k.kind)) {
            if (stored != missing)
                t.SetText(i, stored);
            continue;
        }
        bool ok = false;
        // For an absent key ok stays false, so it goes the same way as a text that is not a
        // number.
        double v = stored == missing ? 0.0 : ParseTemplateNumber(stored, &ok);
        if (!ok)
            v = tableNumber(k.ifAbsent);
        // The first value accepted ends the chain, and a refused one leaves no trace. When
        // "GEOT_PESOTERR_RIL" is absent, v is 0, below its minimum of 100, so the second attempt
        // stores 1900. The minimum of the range is the last resort, used when the "if absent"
        // number is out of range too.
        if (!t.SetValue(i, v) && !t.SetValue(i, fallback.Value(i)) && !t.SetValue(i, tableNumber(k.ifAbsent)))
            t.SetValue(i, k.minVal);
    }
    // Replaces whatever was stored under "HCASSON@", so the total agrees with the layers even when
    // the section was edited by hand or a layer was replaced above.
    t.UpdatePavementTotal();
    return t;
}

// Gives the text that Write puts after the equals sign. The form depends on the kind of the row
// alone: real numbers get 3 decimals even where the row keeps fewer, so the decimals column
// affects the value held and not the way it is written.
QString TRoadTemplate::StoredText(int index) const
{
    const TTemplateKey &k = kKeys[static_cast<std::size_t>(index)];
    const double v = Value(index);
    switch (k.kind) {
    case EKeyKind::Flag:
        return v != 0.0 ? QStringLiteral("1") : QStringLiteral("0");
    case EKeyKind::Int:
        // Rounds to the nearest whole number, where a plain cast would cut the fraction off and
        // turn 2.9999 into 2.
        return QString::number(static_cast<qint64>(std::llround(v)));
    case EKeyKind::Real:
        return fixed(v, 3);
    case EKeyKind::Code:
        // Only codes lose the blanks around them; the axis list text and the block names below are
        // written just as they are held.
        return Text(index).trimmed();
    case EKeyKind::Text:
    case EKeyKind::BlockName:
        return Text(index);
    // The offset is held as text, so this is where it is checked and brought to 2 decimals:
    // "1.456" is written as 1.46, and an empty or unreadable text as zero.
    case EKeyKind::BlockOffset: {
        bool ok = false;
        const double offset = ParseTemplateNumber(Text(index), &ok);
        return fixed(ok ? offset : 0.0, 2);
    }
    }
    // Every kind used in the table returns from the switch; this line is there for a value outside
    // them.
    return {};
}

// Writes the whole section, each key of the table in table order, whether or not its value differs
// from the default. The pavement total goes out as it is held; it is not recomputed here, though
// Read will do so.
void TRoadTemplate::Write(foundation::TBigIniFile &ini, int number) const
{
    const QString section = TemplateSection(number);
    QStringList lines;
    // Row 0 is "FLAGESISTENZA" and is written as 1 whatever the template holds, since Exists looks
    // for that flag. The test on the index needs that key to stay first in the table.
    for (int i = 0; i < kTemplateKeyCount; ++i)
        lines << QString::fromLatin1(kKeys[static_cast<std::size_t>(i)].key) + u'=' + (i == 0 ? QStringLiteral("1") : StoredText(i));
    // Writing an unchanged template over itself therefore leaves the file object untouched.
    RewriteSection(ini, section, lines);
}

// Gives an item array with the codes filled in and each quantity 0 and formula empty, ready for
// the computation. Entry 0 is there only so that the item number can serve as the index. A blank
// code becomes empty, the mark of an entry without one.
TQuantityItems TRoadTemplate::PriceItems() const
{
    TQuantityItems items(kPriceItemCount);
    // The items count from 1 and kPriceKeys from 0, hence the shift: item 1 takes "CAP_USURA" and
    // item 21 takes "CAP_STR_GABBIONATE". Changing the order of kPriceKeys would give the items
    // the codes of others.
    for (int i = 1; i < kPriceItemCount; ++i)
        items[static_cast<std::size_t>(i)].code = Text(kPriceKeys[i - 1]).trimmed();
    return items;
}

} // namespace sections
