/*
 * Defines the lecture subjects, pairs them with raw text, and declares the functions that title
 * them and narrow them to what may be newly chosen. The raw text is separate from the titles, so a
 * title can be reworded without touching it. Biology, chemistry and their combination are three
 * distinct values here.
 */
#pragma once

#include "foundation/RawEnum.h"

#include <QList>
#include <QString>

// The lecture subject that tunes translation and selects a glossary.
enum class AcademicSubject {
    general,
    anthropology,
    biology,
    biologyChemistry,
    bookMediaStudies,
    chemistry,
    computerScience,
    eastAsianStudies,
    economics,
    english,
    history,
    mathematics,
    politicalScience,
    psychology,
    socialSciences,
    statistics,
};

// A new enumerator needs its own pair here. The text cannot be taken from the enumerator's
// spelling: biologyChemistry goes with "biology-chemistry".
template <>
struct RawValues<AcademicSubject>
{
    using E = AcademicSubject;
    // Size and element type are deduced, which requires all pairs to have one type; a bare literal
    // among them would break the deduction.
    static constexpr std::array values{
        std::pair{E::general, std::string_view{"general"}},
        std::pair{E::anthropology, std::string_view{"anthropology"}},
        std::pair{E::biology, std::string_view{"biology"}},
        std::pair{E::biologyChemistry, std::string_view{"biology-chemistry"}},
        std::pair{E::bookMediaStudies, std::string_view{"book-media-studies"}},
        std::pair{E::chemistry, std::string_view{"chemistry"}},
        std::pair{E::computerScience, std::string_view{"computer-science"}},
        std::pair{E::eastAsianStudies, std::string_view{"east-asian-studies"}},
        std::pair{E::economics, std::string_view{"economics"}},
        std::pair{E::english, std::string_view{"english"}},
        std::pair{E::history, std::string_view{"history"}},
        std::pair{E::mathematics, std::string_view{"mathematics"}},
        std::pair{E::politicalScience, std::string_view{"political-science"}},
        std::pair{E::psychology, std::string_view{"psychology"}},
        std::pair{E::socialSciences, std::string_view{"social-sciences"}},
        std::pair{E::statistics, std::string_view{"statistics"}},
    };
};

[[nodiscard]] QString title(AcademicSubject subject);

// Biology and chemistry still decode, but new choices offer the combined subject
// in their place.
[[nodiscard]] QList<AcademicSubject> selectableSubjects();
[[nodiscard]] AcademicSubject selectableSubject(AcademicSubject subject);
