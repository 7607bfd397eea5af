// SPDX-License-Identifier: GPL-3.0-or-later
#include "FindControl.h"
#include "engine/JobStatus.h"
#include "review/Labels.h"
#include "tests/review/RepairedRecording.h"
#include "tests/support/WavBuilder.h"
#include "ui/review/DetailView.h"
#include "ui/review/OverviewStrip.h"
#include "ui/review/ReviewWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using review::Repair;
using ui::DetailView;
using ui::ReviewWindow;

namespace {

constexpr std::uint32_t kFrames = 30000;
constexpr int kThumps = static_cast<int>(engine::JobStatus::Thumps);
constexpr int kCrackle = static_cast<int>(engine::JobStatus::Crackle);
constexpr int kPassColumn = 3;

} // namespace

// A job that ran the crackle and thump passes before one detection pass, and a manual repair
// added in the review: each pass is named, filtered, ordered, shaded and exported as its own.
class ReviewPassesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ListNamesFiltersAndSortsEveryPass();
    void EveryPassIsPaintedInAColourOfItsOwn();
    void ExportNamesTheModelBasedPasses();

private:
    template <class Widget> Widget* Control(const char* name)
    {
        return review_test::FindControl<Widget>(*window_, name);
    }

    QStringList PassColumn();

    QTemporaryDir dir_;
    review_test::RepairedRecording recording_;
    // Away from the fixture's clicks and from each other.
    const Repair thump_{9001, 9200, 1, kThumps};
    const Repair crackle_{15001, 15003, 2, kCrackle};
    const Repair manual_{17001, 17011, 1, review::kManualPass};
    std::shared_ptr<review::ReviewSession> session_;
    std::unique_ptr<ReviewWindow> window_;
};

void ReviewPassesTest::init()
{
    recording_ = review_test::MakeRepairedRecording(
        dir_.path().toStdString(), kFrames, {5000, 12000, 20000}, {7000, 25000}, 1);
    std::vector<Repair> repairs{crackle_, thump_};
    repairs.insert(repairs.end(), recording_.repairs.begin(), recording_.repairs.end());
    session_ = std::make_shared<review::ReviewSession>(
        review::ReviewedJob{recording_.source, recording_.result, repairs});
    session_->AddRepairs({manual_});
    QString error;
    window_ = ReviewWindow::Open(session_, QAudioDevice(), &error);
    QVERIFY2(window_, qPrintable(error));
    window_->resize(1000, 640);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void ReviewPassesTest::cleanup()
{
    window_.reset();
    session_.reset();
}

QStringList ReviewPassesTest::PassColumn()
{
    auto* model = Control<QTableView>("RepairList")->model();
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row) {
        texts << model->index(row, kPassColumn).data().toString();
    }
    return texts;
}

void ReviewPassesTest::ListNamesFiltersAndSortsEveryPass()
{
    auto* list = Control<QTableView>("RepairList");
    const int detected = static_cast<int>(recording_.repairs.size());
    QVERIFY(detected > 0);
    // By time: the thump, a click, the crackle, the manual repair, each named.
    QStringList byTime = PassColumn();
    QCOMPARE(byTime.size(), detected + 3);
    QCOMPARE(byTime.count("thumps"), 1);
    QCOMPARE(byTime.count("crackle"), 1);
    QCOMPARE(byTime.count("manual: line"), 1);
    QCOMPARE(byTime.count("1"), detected);

    // Sorted by pass: in the order the passes were made, and back.
    list->sortByColumn(kPassColumn, Qt::AscendingOrder);
    QStringList ordered{"crackle", "thumps"};
    for (int i = 0; i < detected; ++i) {
        ordered << "1";
    }
    ordered << "manual: line";
    QCOMPARE(PassColumn(), ordered);
    list->sortByColumn(kPassColumn, Qt::DescendingOrder);
    std::reverse(ordered.begin(), ordered.end());
    QCOMPARE(PassColumn(), ordered);

    // The filter offers every pass in the same order, and each shows its own repairs only.
    auto* filter = Control<QComboBox>("CbxPass");
    QStringList items;
    for (int i = 0; i < filter->count(); ++i) {
        items << filter->itemText(i);
    }
    QCOMPARE(items, (QStringList{"All", "Crackle", "Thumps", "1", "2", "3", "Manual"}));
    const std::pair<QString, QStringList> shown[] = {
        {"Crackle", {"crackle"}},
        {"Thumps", {"thumps"}},
        {"Manual", {"manual: line"}},
        {"3", {}},
    };
    for (const auto& [item, rows] : shown) {
        filter->setCurrentIndex(filter->findText(item));
        QCOMPARE(PassColumn(), rows);
    }
    filter->setCurrentIndex(filter->findText("1"));
    QCOMPARE(PassColumn().size(), detected);
    QCOMPARE(PassColumn().count("1"), detected);
    filter->setCurrentIndex(0);
    QCOMPARE(PassColumn().size(), detected + 3);
}

// The colour the detail view shades each span with, the colour of its tick in the overview and
// its legend entry: one per pass, none the view's white.
void ReviewPassesTest::EveryPassIsPaintedInAColourOfItsOwn()
{
    auto* view = Control<DetailView>("DetailView1");
    auto* strip = Control<ui::OverviewStrip>("OverviewStrip1");
    view->SetSelection({});
    const Repair click = *std::find_if(recording_.repairs.begin(),
                                       recording_.repairs.end(),
                                       [](const Repair& r) { return r.channel == 1; });
    const std::pair<QString, Repair> spans[] = {
        {"thumps", thump_}, {"crackle", crackle_}, {"pass 1", click}, {"manual", manual_}};

    const QString legend = Control<QLabel>("LabelLegend")->text();
    QSet<QRgb> shades;
    QSet<QRgb> ticks;
    for (const auto& [name, r] : spans) {
        // The span a frame a pixel, 50 pixels in; the shade read near the top of its lane.
        view->SetView(r.first - 1.0 - 50.0, 1.0);
        const QColor shade =
            view->grab().toImage().pixelColor(52, view->LaneRect(r.channel).top() + 2);
        QVERIFY2(shade != QColor(Qt::white), qPrintable(name));
        QVERIFY2(qGray(shade.rgb()) < 240, qPrintable(name)); // seen against the white
        shades.insert(shade.rgb());
        QVERIFY2(legend.contains(QString("background:%1\">&nbsp;%2&nbsp;").arg(shade.name(), name)),
                 qPrintable(legend));

        // The overview's box away from the tick, which is read at its bottom row.
        view->SetView(r.first > kFrames / 2 ? 0.0 : kFrames - 2000.0, 1.0);
        const int x = static_cast<int>((r.first - 1.0) * strip->width() / kFrames);
        const QColor tick = strip->grab().toImage().pixelColor(x, strip->height() - 1);
        QVERIFY2(qGray(tick.rgb()) < qGray(shade.rgb()), qPrintable(name));
        ticks.insert(tick.rgb());
    }
    QCOMPARE(shades.size(), 4);
    QCOMPARE(ticks.size(), 4);
}

void ReviewPassesTest::ExportNamesTheModelBasedPasses()
{
    const QString path = dir_.filePath("labels.txt");
    QVERIFY(window_->ExportLabels(path));
    const auto bytes = testing_support::ReadFile(path.toStdString());
    const std::string labels(bytes.begin(), bytes.end());
    for (const Repair& r : {thump_, crackle_, manual_}) {
        const std::string line = review::LabelLine(r.pass, r.channel, r.first, r.last, 44100, 2);
        QVERIFY2(labels.find(line) != std::string::npos, line.c_str());
    }
    QVERIFY(labels.find("thumps left") != std::string::npos);
    QVERIFY(labels.find("crackle right") != std::string::npos);
}

QTEST_MAIN(ReviewPassesTest)
#include "ReviewPassesTest.moc"
