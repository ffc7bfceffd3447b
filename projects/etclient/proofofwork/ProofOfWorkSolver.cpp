#include "projects/etclient/proofofwork/ProofOfWorkSolver.h"

#include "projects/etclient/proofofwork/Sha256ProofOfWorkSolver.h"

namespace zun::tidemark {

std::unique_ptr<ProofOfWorkSolver> ProofOfWorkSolver::Create(int32_t type)
{
    if (type == SHA256_LEADING_ZEROS) {
        return std::make_unique<Sha256ProofOfWorkSolver>();
    }
    return nullptr;
}

std::unique_ptr<zun::Packet> ProofOfWorkSolver::CreateAnswer(zun::CheckedPacket& challenge, int32_t maxDifficulty,
                                                             const std::atomic<bool>* pCancel)
{
    auto answer = std::make_unique<zun::Packet>(ANSWER_BUFFER_SIZE);
    if (!Solve(challenge, *answer, maxDifficulty, pCancel)) {
        return nullptr;
    }
    return answer;
}

} // namespace zun::tidemark
