// The recording server answering its circular fillets with the CAD engine's own routine, as the
// real module does: for tests of clients whose paths depend on the fillet.
#pragma once

namespace testsupport {

class TRecordingKelvast;

void AnswerFilletsWithEngine(TRecordingKelvast &cad);

} // namespace testsupport
