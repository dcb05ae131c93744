// The publisher's JSON serializer against nlohmann-json on the same record of about 100 KB:
// writing the record to text, and reading the text back (into a tree, and into the record).
// The service core's start with every packaged service on the platform's stand-ins, with the
// configuration already loaded and with its loading included.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "platform/Platform.h"
#include "publisher/core/config/ConfigTools.h"
#include "publisher/core/json/Json.h"
#include "publisher/core/services/Core.h"

namespace {

struct Creative {
    std::string id;
    std::string url;
    int width = 0;
    int height = 0;
    double weight = 0;
    bool autoplay = false;
    std::vector<std::string> tags;
    template <class V>
    void Fields(V& v) {
        v("id", id);
        v("url", url);
        v("width", width);
        v("height", height);
        v("weight", weight);
        v("autoplay", autoplay);
        v("tags", tags);
    }
};

struct Queue {
    std::string placement = "interstitial";
    std::vector<Creative> creatives;
    template <class V>
    void Fields(V& v) {
        v("placement", placement);
        v("creatives", creatives, Mirelo::Alias("ad_units"));
    }
};

Queue MakeQueue() {
    Queue queue;
    for (int i = 0; i < 520; ++i) {
        Creative c;
        c.id = "creative-" + std::to_string(i);
        c.url = "https://cdn.example.test/creatives/" + std::to_string(i) + "/video \"hd\".mp4";
        c.width = 1080;
        c.height = 1920 + i;
        c.weight = 0.125 * i;
        c.autoplay = i % 2 == 0;
        c.tags = {"puzzle", "casual", "tag-" + std::to_string(i % 7)};
        queue.creatives.push_back(std::move(c));
    }
    return queue;
}

nlohmann::ordered_json ToNlohmann(const Queue& queue) {
    nlohmann::ordered_json out;
    out["placement"] = queue.placement;
    auto& list = out["ad_units"] = nlohmann::ordered_json::array();
    for (const Creative& c : queue.creatives) {
        list.push_back({{"id", c.id}, {"url", c.url}, {"width", c.width}, {"height", c.height},
                        {"weight", c.weight}, {"autoplay", c.autoplay}, {"tags", c.tags}});
    }
    return out;
}

const Queue& Record() {
    static const Queue queue = MakeQueue();
    return queue;
}

void BM_PublisherJsonWrite(benchmark::State& state) {
    const Queue& queue = Record();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = Mirelo::Json::SerializeToString(queue);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_NlohmannWrite(benchmark::State& state) {
    const Queue& queue = Record();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = ToNlohmann(queue).dump();
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_PublisherJsonReadTree(benchmark::State& state) {
    const std::string text = Mirelo::Json::SerializeToString(Record());
    // The tree must be the whole record, or the case measures nothing worth having.
    {
        auto tree = Mirelo::JsonParser::Parse(text);
        auto units = tree->GetPropertyTree("ad_units");
        auto url = tree->GetProperty("ad_units/519/url");
        if (!units || units->PropertyTrees().size() != Record().creatives.size() || !url ||
            url->Value() != Record().creatives.back().url || Mirelo::JsonTextWriter::Write(*tree) != text) {
            state.SkipWithError("the tree read is not the record written");
            return;
        }
    }
    for (auto _ : state) {
        auto tree = Mirelo::JsonParser::Parse(text);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_PublisherJsonReadRecord(benchmark::State& state) {
    const std::string text = Mirelo::Json::SerializeToString(Record());
    for (auto _ : state) {
        auto queue = Mirelo::Json::DeserializeFromString<Queue>(text);
        benchmark::DoNotOptimize(queue);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_NlohmannRead(benchmark::State& state) {
    const std::string text = ToNlohmann(Record()).dump();
    for (auto _ : state) {
        auto tree = nlohmann::ordered_json::parse(text);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The program's own core (Core) over the packaged configuration, started against the
// platform's stand-ins as in the game: their answers come on the stand-ins' manual clock, which
// the loop moves on (with a frame for the main-thread answers) until the start has finished.
// An error logged while starting, settling or stopping fails the case, so that it never
// quietly measures a failure path.
void RunCoreStarts(benchmark::State& state, bool reloadConfig) {
    engine::Engine engine(engine::ClockMode::Manual);
    platform::ScopedPlatform stand;
    engine::LogCapture log(false);
    auto step = [&] {
        stand->dispatcher().Advance(0.05);
        engine.Step(1.0f / 60.0f);
    };
    std::size_t services = 0;
    int rounds = 0;
    for (auto _ : state) {
        if (reloadConfig) Mirelo::ConfigTools::LoadConfig(true);
        // The first use of Core starts it by itself (the packaged configuration says so); later
        // rounds start it here.
        if (!Mirelo::Core::IsInitialized() && !Mirelo::Core::IsInitializing()) Mirelo::Core::Initialize();
        for (rounds = 0; Mirelo::Core::IsInitializing() && rounds < 1000; ++rounds) step();
        if (!Mirelo::Core::IsInitialized() || log.Count(engine::LogType::Error) > 0) {
            std::string why = Mirelo::Core::IsInitialized() ? "" : "the core did not start";
            for (const std::string& line : log.Messages(engine::LogType::Error)) why += (why.empty() ? "" : "; ") + line;
            state.SkipWithError(why.c_str());
            break;
        }
        services = Mirelo::Core::Initializer().Initializers().size();
        state.PauseTiming();
        // Answers still under way (remote configuration) reach the running services before the
        // stop, as they would in a game that keeps running.
        for (int i = 0; i < 1000 && stand->dispatcher().Pending() > 0; ++i) step();
        Mirelo::Core::Deinitialize();
        step();  // the host objects of stopped services go at the frame's end
        if (log.Count(engine::LogType::Error) > 0) {
            state.SkipWithError(("an error while settling or stopping: " + log.Messages(engine::LogType::Error).front()).c_str());
            break;
        }
        log.Clear();
        state.ResumeTiming();
    }
    state.counters["services"] = static_cast<double>(services);
    state.counters["frames"] = static_cast<double>(rounds);
}

void BM_CoreStartPackagedServices(benchmark::State& state) { RunCoreStarts(state, false); }

void BM_CoreStartWithConfigLoad(benchmark::State& state) { RunCoreStarts(state, true); }

}  // namespace

BENCHMARK(BM_CoreStartPackagedServices);
BENCHMARK(BM_CoreStartWithConfigLoad);
BENCHMARK(BM_PublisherJsonWrite);
BENCHMARK(BM_NlohmannWrite);
BENCHMARK(BM_PublisherJsonReadTree);
BENCHMARK(BM_PublisherJsonReadRecord);
BENCHMARK(BM_NlohmannRead);

BENCHMARK_MAIN();
