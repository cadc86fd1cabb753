// SPDX-License-Identifier: MIT
// A card event as the CardReader.CardEvent event hands it to the host's handlers.
using System;

namespace NYQLib
{
    /// <summary>The two card events of the watcher thread.</summary>
    public enum CardEventKind
    {
        /// <summary>The reader's readiness changed (and once after the start); <see cref="CardReader.IsReady"/>
        /// gives the new value.</summary>
        Status = NYQ.EVENT_STATUS,
        /// <summary>The reader has started a frame: a 02h waits to be read, and <see cref="CardReader.Read"/>
        /// delivers it first. Raised again in every cycle until a read takes it or a write discards it.</summary>
        Data = NYQ.EVENT_DATA,
    }

    /// <summary>What the <see cref="CardReader.CardEvent"/> event reports.</summary>
    public sealed class CardEventArgs : EventArgs
    {
        /// <summary>An event of the given kind.</summary>
        /// <param name="kind">Which event the watcher reported.</param>
        public CardEventArgs(CardEventKind kind)
        {
            Kind = kind;
        }

        /// <summary>Which event the watcher reported.</summary>
        public CardEventKind Kind { get; private set; }
    }
}
