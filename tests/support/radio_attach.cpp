#include "radio_attach.h"

#include "memory_line.h"
#include "virtual_host.h"

std::vector<std::vector<uint8_t>> AttachedRadio::Received() const
{
    std::vector<std::vector<uint8_t>> out;
    for (const Traffic& t : trace)
        if (t.toRadio) out.push_back(t.bytes);
    return out;
}

std::shared_ptr<AttachedRadio> AttachRadio(VirtualHost& host, std::shared_ptr<MemoryWire> wire,
                                           RadioModel model)
{
    auto radio = std::make_shared<AttachedRadio>();
    radio->model = std::move(model);
    wire->SetPeerSpeed(radio->model.SerialBaud());

    // The pump and the replies it schedules share the radio and the wire, so
    // both live as long as the host keeps them.
    VirtualHost* hostPtr = &host;
    host.AddPump([hostPtr, radio, wire]() {
        std::vector<uint8_t> bytes = wire->PeerTake();
        if (bytes.empty()) {
            // The test may have changed the radio's rate directly.
            if (radio->pendingReplies == 0 && wire->PeerSpeed() != radio->model.SerialBaud())
                wire->SetPeerSpeed(radio->model.SerialBaud());
            return false;
        }
        const int64_t now = hostPtr->Now();
        const int lineSpeed = wire->ProgramSpeed();
        radio->trace.push_back({now, true, lineSpeed, bytes});
        for (RadioModel::Reply& reply : radio->model.Receive(bytes, lineSpeed, now)) {
            auto send = [radio, wire, hostPtr, bytes = std::move(reply.bytes), speed = reply.speed]() {
                wire->SetPeerSpeed(speed);
                wire->PeerWrite(bytes);
                radio->trace.push_back({hostPtr->Now(), false, speed, bytes});
                --radio->pendingReplies;
                // A baud change acknowledged: the radio listens at its new rate from now on.
                if (radio->pendingReplies == 0) wire->SetPeerSpeed(radio->model.SerialBaud());
            };
            ++radio->pendingReplies;
            if (reply.delayMs <= 0)
                send();
            else
                hostPtr->At(now + reply.delayMs, std::move(send));
        }
        if (radio->pendingReplies == 0) wire->SetPeerSpeed(radio->model.SerialBaud());
        return true;
    });
    return radio;
}
