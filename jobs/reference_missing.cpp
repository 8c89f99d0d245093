// Stands in for the physical reference where its library is not built.

#include "physics/reference.h"

TReferenceResult RunReference(const TReferenceInputs&)
{
    TReferenceResult result;
    result.Outcome = TReferenceOutcome::Refused;
    result.Message = "опорное решение не собрано";
    return result;
}
