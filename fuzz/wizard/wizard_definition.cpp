// Application definitions: the "wizard" element, its categories, pages and conditions.
#include "project/KDProperties.h"
#include "wizard/WizardManager.h"
#include "xml/XmlNode.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Built once for the whole process and never freed, so settings persist from one input to the
    // next. Its store provider returns an empty pointer.
    static kalido::TKDProperties *settings = [] {
        auto *s = new kalido::TKDProperties;
        s->SetStoreProvider([] { return std::shared_ptr<kalido::IXMLIni>(); });
        return s;
    }();
    auto doc = kalido::LoadXmlBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    // Whatever FindChild returns is passed to CollectSteps as is.
    kalido::TxmlNode *wizard = doc->FindChild("wizard");
    const auto steps = kalido::CollectSteps(wizard, *settings, {});
    for (const auto &step : steps) {
        // The results are discarded; only the reading of each page's if and height attributes is
        // exercised.
        kalido::ConditionHolds(step.Page->Attribute("if"), *settings);
        kalido::ParseHeight(step.Page->Attribute("height"));
    }
    return 0;
}
