/*
 * Gives subjects their English titles and keeps the two single sciences out of new choices.
 * selectableSubjects() leaves biology and chemistry out of its list, while selectableSubject()
 * maps either to the combined subject, so that a decoded value can still be matched to an offered
 * one.
 */
#include "model/AcademicSubject.h"

QString title(AcademicSubject subject)
{
    using S = AcademicSubject;
    switch (subject) {
    case S::general:
        return QStringLiteral("General");
    case S::anthropology:
        return QStringLiteral("Anthropology");
    case S::biology:
        return QStringLiteral("Biology");
    case S::biologyChemistry:
        return QStringLiteral("Biology & Chemistry");
    case S::bookMediaStudies:
        return QStringLiteral("Book & Media Studies");
    case S::chemistry:
        return QStringLiteral("Chemistry");
    case S::computerScience:
        return QStringLiteral("Computer Science");
    case S::eastAsianStudies:
        return QStringLiteral("East Asian Studies");
    case S::economics:
        return QStringLiteral("Economics");
    case S::english:
        return QStringLiteral("English");
    case S::history:
        return QStringLiteral("History");
    case S::mathematics:
        return QStringLiteral("Mathematics");
    case S::politicalScience:
        return QStringLiteral("Political Science");
    case S::psychology:
        return QStringLiteral("Psychology");
    case S::socialSciences:
        return QStringLiteral("Social Sciences");
    case S::statistics:
        return QStringLiteral("Statistics");
    }
    // Reached only by a value outside the enumeration; with no default label, the compiler can
    // warn about a new subject that has no title.
    return {};
}

QList<AcademicSubject> selectableSubjects()
{
    QList<AcademicSubject> subjects;
    for (const AcademicSubject subject : allCases<AcademicSubject>()) {
        // The same two subjects are tested in selectableSubject(); change both together, or a
        // mapped subject may not be in this list.
        if (subject != AcademicSubject::biology && subject != AcademicSubject::chemistry)
            subjects.append(subject);
    }
    return subjects;
}

AcademicSubject selectableSubject(AcademicSubject subject)
{
    if (subject == AcademicSubject::biology || subject == AcademicSubject::chemistry)
        return AcademicSubject::biologyChemistry;
    return subject;
}
